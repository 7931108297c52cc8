/*
 * Sets up a temporary directory for testing the setup plugin. The constructor creates "cwd" and
 * "tmp" inside it, makes "cwd" the working directory, points TMPDIR at "tmp", clears TEMP and TMP,
 * blanks the "tmp_path" and "stats" parameters and zeroes two global integers. pack and write put
 * a payload into "setup.bin" for makePlugin. makePlugin stores the plugin that action,
 * setupManager and page lookups read, so it must run before them. describe writes a description to
 * "described/setup.xml" and points a manager at it. enter selects a task and advances the wizard
 * widget.
 */
#include "installfixture.h"

InstallFixture::InstallFixture()
{
    // The directories must exist before setCurrent and TMPDIR point at them.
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

InstallFixture::~InstallFixture()
{
    // The same two globals are zeroed again, so a test that changed them leaves no value behind
    // for the next fixture.
    ulkSetGlobalInt(QStringLiteral("min_free_space"), 0, false);
    ulkSetGlobalInt(QStringLiteral("DEBUG"), 0, false);
}

QString InstallFixture::path(const QString &name) const
{
    return m_dir.filePath(name);
}

QString InstallFixture::pack(const QByteArray &description, const QList<PackedArchive::File> &files)
{
    PackedArchive archive(path(QStringLiteral("packing")));
    archive.addGroup({ "config", "", "", 0 });
    archive.addFile({ "setup.xml", "config", "", description });
    for (const PackedArchive::File &file : files)
        archive.addFile(file);
    return write(archive);
}

QString InstallFixture::write(const PackedArchive &archive)
{
    const QString output = path(QStringLiteral("setup.bin"));
    // The archive writer reports success as 0; any other result gives a null string, which
    // makePlugin(const PackedArchive *) turns into a null plugin.
    return archive.write(output) == 0 ? output : QString();
}

TStpPlugin *InstallFixture::makePlugin(const QString &payloadFile)
{
    // Each call replaces the stored plugin, so action() and setupManager() always read the latest
    // one.
    m_plugin = new TStpPlugin(&m_manager, "Setup", payloadFile);
    return m_plugin;
}

TStpPlugin *InstallFixture::makePlugin(const PackedArchive *archive)
{
    if (!archive)
        return makePlugin();
    const QString file = write(*archive);
    return file.isNull() ? nullptr : makePlugin(file);
}

bool InstallFixture::describe(const QString &document)
{
    return describe(document, setupManager());
}

bool InstallFixture::describe(const QString &document, TStpManager *manager)
{
    const QString file = path(QStringLiteral("described/setup.xml"));
    if (!writeFile(file, document.toUtf8()))
        return false;
    manager->setConfigPath(file);
    return manager->isConfigured();
}

TUlkPluginManager &InstallFixture::manager()
{
    return m_manager;
}

TUlkPluginWidget &InstallFixture::widget()
{
    return m_widget;
}

TStpInstallAction *InstallFixture::action() const
{
    // Takes the plugin's first action to be the install action.
    return static_cast<TStpInstallAction *>(m_plugin->actions().first());
}

TStpManager *InstallFixture::setupManager() const
{
    return m_plugin->setupManager();
}

bool InstallFixture::build(TUlkPluginPage *page)
{
    if (!page->build(&m_frame))
        return false;
    m_frame.resize(400, 300);
    m_frame.show();
    return true;
}

TUlkFrame &InstallFixture::frame()
{
    return m_frame;
}

void InstallFixture::enter()
{
    enter(action());
}

void InstallFixture::enter(TUlkPluginAction *task)
{
    m_manager.selectAction(task);
    m_widget.next();
}

QString InstallFixture::currentPage() const
{
    const TUlkPluginPage *page = m_manager.currentPage();
    // With no current page the answer is a null string.
    return page ? page->objectName() : QString();
}
