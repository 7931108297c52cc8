#ifndef STPPAGEHELPERS_H
#define STPPAGEHELPERS_H

#include <QSizePolicy>
#include <QString>

#include <memory>

class QLabel;
class QVBoxLayout;
class QWidget;
class TStpManager;
class TUlkPluginPage;
class TUlkXmlNode;

// An XML element that a page owns, freed with everything below it.
struct SStpXmlTreeDeleter
{
    void operator()(TUlkXmlNode *node) const;
};
using TStpOwnedXmlNode = std::unique_ptr<TUlkXmlNode, SStpXmlTreeDeleter>;

// The setup manager that the page's plugin holds as "SetupManager"; null
// for a page outside a setup plugin.
TStpManager *stpSetupManager(const TUlkPluginPage *page);

// A title, heading or one-line text after its last substitution: names still
// in braces read as empty, white space folded.
QString stpShownText(const QString &substituted);

// A title or heading: names in braces filled from the manager, white space
// folded.
QString stpManagerTitle(const QString &text, TStpManager *manager);

// A heading or message label: word-wrapped at the top left, as wide as the
// page allows unless the policy says otherwise.
QLabel *stpNewTextLabel(QWidget *parent, const QString &name, const QString &text = QString(),
    QSizePolicy::Policy horizontal = QSizePolicy::Expanding,
    QSizePolicy::Policy vertical = QSizePolicy::Preferred);

// The vertical layout "mainLayout" of a page's frame: margin and spacing 6.
QVBoxLayout *stpNewMainLayout(QWidget *frame);

// A message in red; the text is shown as written, markup and all.
QString stpRedMessage(const QString &text);

// How a handler that was not checked yet looks: on the install list as not
// installed, on the component page without a picture, its empty box says it.
enum class TStpUncheckedPicture { Uninstalled, None };

// The picture of a handler's state; null above the last state.
QString stpStatusImageName(int status, TStpUncheckedPicture unchecked);

#endif
