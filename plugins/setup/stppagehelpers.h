#ifndef STPPAGEHELPERS_H
#define STPPAGEHELPERS_H

#include <QString>

class QLabel;
class QWidget;
class TStpManager;
class TUlkPluginPage;

// The setup manager that the page's plugin holds as "SetupManager"; null
// for a page outside a setup plugin.
TStpManager *stpSetupManager(const TUlkPluginPage *page);

// A title or heading: names in braces filled from the manager, white space
// folded.
QString stpManagerTitle(const QString &text, TStpManager *manager);

// A heading or message label: word-wrapped at the top left, as wide as the
// page allows.
QLabel *stpNewTextLabel(QWidget *parent, const QString &name, const QString &text = QString());

// A message in red; the text is shown as written, markup and all.
QString stpRedMessage(const QString &text);

#endif
