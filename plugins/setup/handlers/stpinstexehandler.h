#ifndef STPINSTEXEHANDLER_H
#define STPINSTEXEHANDLER_H

#include "stphandler.h"

#include <QString>
#include <QStringList>

class QProcess;

// Installs a component by running the installer program named by its
// "installer" with the words of its "command_line", and waiting for it to
// end. Its output is not read: it goes where ours goes.
class TStpInstExeHandler : public TStpHandler
{
    Q_OBJECT

public:
    TStpInstExeHandler(TUlkXmlNode *element, TStpManager *manager);
    ~TStpInstExeHandler() override;

public slots:
    bool setup() override;
    STP::eStatus status() override;
    bool remove() override;
    // A running installer is never interrupted.
    void abort() override;

private:
    QProcess *process();
    bool run();

    QProcess *m_process = nullptr;
    QString m_configuredInstaller;
    QString m_installer;
    QStringList m_arguments;
};

TStpHandler *stpNewExeHandler(TStpManager *manager, TUlkXmlNode *element);
void stpRegisterExeHandler();

#endif
