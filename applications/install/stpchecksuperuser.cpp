/*
 * Passes only when the effective user ID is zero; otherwise shows a modal critical message box and
 * answers false.
 */
#include "stpchecksuperuser.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <unistd.h>

bool stpCheckSuperUser()
{
    if (geteuid() == 0)
        return true;

    // Looked up in the rpm handler's translation context, so the texts come from that handler's
    // translations.
    const QString caption = QCoreApplication::translate("TStpInstRpmHandler", "Setup");
    const QString text = QCoreApplication::translate("TStpInstRpmHandler",
        "In order to install this package, you need to have super user previlege.");
    QMessageBox::critical(nullptr, caption, text, QMessageBox::Ok);
    return false;
}
