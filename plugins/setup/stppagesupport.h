#ifndef STPPAGESUPPORT_H
#define STPPAGESUPPORT_H

#include <QSizePolicy>
#include <QString>

#include <memory>

class QLabel;
class QVBoxLayout;
class QWidget;
class TStpManager;
class TUlkPluginPage;
class TUlkXmlNode;

// What the setup pages share.

// An XML element that a page owns, freed with everything below it.
struct SStpXmlTreeDeleter
{
    void operator()(TUlkXmlNode *node) const;
};
using TStpOwnedXmlNode = std::unique_ptr<TUlkXmlNode, SStpXmlTreeDeleter>;

// The setup manager that the page's plugin holds as "SetupManager".
TStpManager *stpSetupManager(const TUlkPluginPage *page);

// The vertical layout "mainLayout" of a page's frame: margin and spacing 6.
QVBoxLayout *stpNewMainLayout(QWidget *frame);

// A word-wrapped label aligned top left, with the size policy given; it keeps
// its height-for-width flag.
QLabel *stpNewTextLabel(QWidget *parent, const QString &name, QSizePolicy::Policy horizontal,
    QSizePolicy::Policy vertical, const QString &text);

#endif
