/*
 * Runs page file dialogs through a replaceable function kept in a function-local static; with none
 * set, the dialog runs modally and answers its first selected file.
 */
#include "stpfiledialog.h"

#include <QFileDialog>

namespace {

TStpFileDialogRunner &runner()
{
    static TStpFileDialogRunner installed;
    return installed;
}

} // namespace

QString stpRunFileDialog(QFileDialog &dialog)
{
    if (runner())
        return runner()(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void stpSetFileDialogRunner(const TStpFileDialogRunner &replacement)
{
    runner() = replacement;
}
