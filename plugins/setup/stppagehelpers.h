#ifndef STPPAGEHELPERS_H
#define STPPAGEHELPERS_H

#include <QString>

class QLabel;
class QWidget;
class QVBoxLayout;
class TStpManager;

// A title or heading: names in braces filled from the manager, white space
// folded.
QString stpManagerTitle(const QString &text, TStpManager *manager);

// The page's own layout on its frame, with the pages' margins and spacing.
QVBoxLayout *stpNewPageLayout(QWidget *frame);

// A heading or message label: word-wrapped at the top left, as wide as the
// page allows.
QLabel *stpNewTextLabel(QWidget *parent, const QString &name, const QString &text = QString());

// A message in red; the text is shown as written, markup and all.
QString stpRedMessage(const QString &text);

#endif
