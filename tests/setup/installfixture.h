#ifndef INSTALLFIXTURE_H
#define INSTALLFIXTURE_H

#include "../foundation/currentdirectoryguard.h"
#include "../foundation/environmentguard.h"
#include "../foundation/globalparameters.h"
#include "../payload/filetree.h"
#include "../payload/packedarchive.h"
#include "stpinstallaction.h"
#include "stpmanager.h"
#include "stpplugin.h"
#include "ulkframe.h"
#include "ulkglobal.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"
#include "ulkpluginwidget.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// The setup plugin on a plugin manager and a wizard page area of its own, in
// a temporary directory: "cwd" is the working directory, "tmp" the only
// temporary-directory candidate, and payloads are packed below "packing".
// A page may also be built alone into a frame of the fixture's.
// Tests run with a settings store of their own (privatesettings.h).
class InstallFixture
{
public:
    InstallFixture();
    InstallFixture(const InstallFixture &) = delete;
    InstallFixture &operator=(const InstallFixture &) = delete;
    ~InstallFixture();

    QString path(const QString &name) const;

    // A payload written by the library's own writer: the description as
    // "setup.xml" in the group "config", which unpacks into the destination
    // itself, and the files (in the default group unless they name one).
    // Answers the packed file, or a null string.
    QString pack(const QByteArray &description, const QList<PackedArchive::File> &files = {});

    // Any payload, packed onto a stub; a null string when it cannot be.
    QString write(const PackedArchive &archive);

    // The plugin reads its payload from the file; without one from the test
    // program, which carries none.
    TStpPlugin *makePlugin(const QString &payloadFile = QString());

    // Without an archive the plugin has no payload; null when the payload
    // cannot be written.
    TStpPlugin *makePlugin(const PackedArchive *archive);

    // Written where the plugin does not look by itself, and read as the
    // manager reads any description.
    bool describe(const QString &document);

    // The same for a setup manager of the test's own.
    bool describe(const QString &document, TStpManager *manager);

    TUlkPluginManager &manager();
    TUlkPluginWidget &widget();
    TStpInstallAction *action() const;
    TStpManager *setupManager() const;

    template <typename Page> Page *page(const char *name) const
    {
        return qobject_cast<Page *>(action()->findPage(QLatin1String(name)));
    }

    // Builds the page into the fixture's frame, shown as a window of its own.
    bool build(TUlkPluginPage *page);

    TUlkFrame &frame();

    // Starts the task as the home page does; its first page is shown.
    void enter();
    void enter(TUlkPluginAction *task);

    QString currentPage() const;

private:
    QTemporaryDir m_dir;
    CurrentDirectoryGuard m_cwd;
    EnvironmentGuard m_environment;
    GlobalParameters m_parameters;
    TUlkPluginManager m_manager;
    TUlkPluginWidget m_widget { nullptr, nullptr, &m_manager };
    TStpPlugin *m_plugin = nullptr;
    // Gone before the pages, which hold no widgets in their destructors.
    TUlkFrame m_frame;
};

#endif
