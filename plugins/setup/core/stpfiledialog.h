#ifndef STPFILEDIALOG_H
#define STPFILEDIALOG_H

#include <QString>

#include <functional>

class QFileDialog;

// Runs a file dialog that a page has set up, modally: the chosen path, or a
// null string when the user cancelled.
QString stpRunFileDialog(QFileDialog &dialog);

// Puts another way of answering the pages' dialogs in place of the modal
// one; an empty function puts the modal one back. Tests answer with it,
// since nobody clicks a modal dialog there.
using TStpFileDialogRunner = std::function<QString(QFileDialog &dialog)>;
void stpSetFileDialogRunner(const TStpFileDialogRunner &runner);

#endif
