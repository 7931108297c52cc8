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
    InstallFixture()
    {
        QDir().mkpath(path(QStringLiteral("cwd")));
        QDir().mkpath(path(QStringLiteral("tmp")));
        QDir::setCurrent(path(QStringLiteral("cwd")));
        m_environment.set("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
        m_environment.unset("TEMP");
        m_environment.unset("TMP");
        m_parameters.set(QStringLiteral("tmp_path"), QString());
        m_parameters.set(QStringLiteral("stats"), QString());
        ulkSetGlobalInt(QStringLiteral("min_free_space"), 0, false);
        ulkSetGlobalInt(QStringLiteral("DEBUG"), 0, false);
    }

    InstallFixture(const InstallFixture &) = delete;
    InstallFixture &operator=(const InstallFixture &) = delete;

    ~InstallFixture()
    {
        ulkSetGlobalInt(QStringLiteral("min_free_space"), 0, false);
        ulkSetGlobalInt(QStringLiteral("DEBUG"), 0, false);
    }

    QString path(const QString &name) const
    {
        return m_dir.filePath(name);
    }

    // A payload written by the library's own writer: the description as
    // "setup.xml" in the group "config", which unpacks into the destination
    // itself, and the files (in the default group unless they name one).
    // Answers the packed file, or a null string.
    QString pack(const QByteArray &description, const QList<PackedArchive::File> &files = {})
    {
        PackedArchive archive(path(QStringLiteral("packing")));
        archive.addGroup({ "config", "", "", 0 });
        archive.addFile({ "setup.xml", "config", "", description });
        for (const PackedArchive::File &file : files)
            archive.addFile(file);
        return write(archive);
    }

    // Any payload, packed onto a stub; a null string when it cannot be.
    QString write(const PackedArchive &archive)
    {
        const QString output = path(QStringLiteral("setup.bin"));
        return archive.write(output) == 0 ? output : QString();
    }

    // The plugin reads its payload from the file; without one from the test
    // program, which carries none.
    TStpPlugin *makePlugin(const QString &payloadFile = QString())
    {
        m_plugin = new TStpPlugin(&m_manager, "Setup", payloadFile);
        return m_plugin;
    }

    // Without an archive the plugin has no payload; null when the payload
    // cannot be written.
    TStpPlugin *makePlugin(const PackedArchive *archive)
    {
        if (!archive)
            return makePlugin();
        const QString file = write(*archive);
        return file.isNull() ? nullptr : makePlugin(file);
    }

    // Written where the plugin does not look by itself, and read as the
    // manager reads any description.
    bool describe(const QString &document)
    {
        return describe(document, setupManager());
    }

    // The same for a setup manager of the test's own.
    bool describe(const QString &document, TStpManager *manager)
    {
        const QString file = path(QStringLiteral("described/setup.xml"));
        if (!writeFile(file, document.toUtf8()))
            return false;
        manager->setConfigPath(file);
        return manager->isConfigured();
    }

    TUlkPluginManager &manager()
    {
        return m_manager;
    }

    TUlkPluginWidget &widget()
    {
        return m_widget;
    }

    TStpInstallAction *action() const
    {
        return static_cast<TStpInstallAction *>(m_plugin->actions().first());
    }

    TStpManager *setupManager() const
    {
        return m_plugin->setupManager();
    }

    template <typename Page> Page *page(const char *name) const
    {
        return qobject_cast<Page *>(action()->findPage(QLatin1String(name)));
    }

    // Builds the page into the fixture's frame, shown as a window of its own.
    bool build(TUlkPluginPage *page)
    {
        if (!page->build(&m_frame))
            return false;
        m_frame.resize(400, 300);
        m_frame.show();
        return true;
    }

    TUlkFrame &frame()
    {
        return m_frame;
    }

    // Starts the task as the home page does; its first page is shown.
    void enter()
    {
        enter(action());
    }

    void enter(TUlkPluginAction *task)
    {
        m_manager.selectAction(task);
        m_widget.next();
    }

    QString currentPage() const
    {
        const TUlkPluginPage *page = m_manager.currentPage();
        return page ? page->objectName() : QString();
    }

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
