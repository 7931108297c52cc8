#ifndef STPPLUGIN_H
#define STPPLUGIN_H

#include "ulkplugin.h"

#include <QString>
#include <QStringList>

class TStpInstallAction;
class TStpManager;

// The program's own plugin: the setup manager and the one task that installs
// the software carried by the running executable.
class TStpPlugin : public TUlkPlugin
{
    Q_OBJECT

public:
    // Without a payload file the payload is read from the running executable.
    TStpPlugin(
        TUlkPluginManager *manager, const char *name, const QString &payloadFile = QString());

    TStpManager *setupManager() const;
    void setRootPath(const QString &path);
    void setTranslationList(const QStringList &list);
    void rebuild();

private:
    TStpManager *m_setupManager;
};

#endif
