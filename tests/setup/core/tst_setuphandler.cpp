/*
 * Tests the default setup handler through a manager built from a description with one component:
 * component and locale values, ui style, role, fail mode, argument splitting, file search and its
 * ownership checks, fatal messages, directives, error texts and pages. handlerFor builds a new
 * TStpManager into m_manager on each call, with the root path "rootpath" in the temporary
 * directory and the product "Prod", and returns its first handler. initTestCase registers the
 * default handler once, and cleanup drops the manager and clears the locale after every test
 * function.
 */
#include "../../foundation/currentdirectoryguard.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "setupfixture.h"
#include "stphandler.h"
#include "stpmanager.h"
#include "ulklocale.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"
#include "ulktrustedread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_SetupHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void componentValues();
    void uiStyle_data();
    void uiStyle();
    void role_data();
    void role();
    void failShort_data();
    void failShort();
    void configArgumentsKeepFilledValuesWhole();
    void findFile_data();
    void findFile();
    void findTrustsOnlyWhatOthersCannotChange_data();
    void findTrustsOnlyWhatOthersCannotChange();
    void fatalMessageAbortsPlainHandler();
    void directives_data();
    void directives();
    void errorTexts();
    void addedPagesAreNamed();

private:
    // The first handler of a description with one component.
    TStpHandler *handlerFor(const QString &component, const QString &topLevel = QString());

    // Lives for the whole test case, so files made by one data row are still there in the next.
    QTemporaryDir m_dir;
    // Replaced on each handlerFor call and reset in cleanup.
    std::unique_ptr<TStpManager> m_manager;
};

void tst_SetupHandler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Makes components without a type get the handler whose objectName and typeName are "default".
    stpRegisterDefaultHandler();
}

void tst_SetupHandler::cleanup()
{
    m_manager.reset();
    // Several tests set ja_JP or de_DE; clearing it keeps later tests from reading a locale's
    // elements.
    ulkSetLocaleCode(QString());
}

TStpHandler *tst_SetupHandler::handlerFor(const QString &component, const QString &topLevel)
{
    // The root path that findFile falls back to; the "below the root path" rows put their files
    // under it.
    m_manager = std::make_unique<TStpManager>(m_dir.filePath(QStringLiteral("rootpath")));
    // Fills {product} in the component's texts, e.g. "{product} tools" becomes "Prod tools".
    m_manager->setString(QStringLiteral("product"), QStringLiteral("Prod"), false);
    // topLevel is placed before the component inside setup, which is how findFile rows supply a
    // root element.
    m_manager->setConfigNode(parseDescription(
        QStringLiteral("<setup>%1<component>%2</component></setup>").arg(topLevel, component)));
    return m_manager->handlerAt(0);
}

void tst_SetupHandler::componentValues()
{
    // Set before the handler is built so the ja_JP locale element applies.
    ulkSetLocaleCode(QStringLiteral("ja_JP"));
    TStpHandler *handler = handlerFor(
        QStringLiteral("<display_name>{product} tools</display_name>"
                       "<locale name='ja_JP'><display_name>{product} ツール</display_name></locale>"
                       "<group>Base</group><description>All of it</description>"));
    QCOMPARE(handler->objectName(), QStringLiteral("default"));
    QCOMPARE(handler->typeName(), QStringLiteral("default"));
    QCOMPARE(handler->setupManager(), m_manager.get());
    // displayName takes the localized element and fills it, while configText reads the base
    // element.
    QCOMPARE(handler->displayName(), QStringLiteral("Prod ツール"));
    QCOMPARE(handler->configText(QStringLiteral("display_name")), QStringLiteral("Prod tools"));
    QCOMPARE(handler->group(), QStringLiteral("Base"));
    QCOMPARE(handler->description(), QStringLiteral("All of it"));
    QVERIFY(handler->hasGroup());
    QVERIFY(handler->name().isNull());
    QCOMPARE(handler->status(), STP::eStatusUnchecked);
    QVERIFY(!handler->isIdle());
    QVERIFY(handler->isEnabled());
    // The default handler does no work of its own: both setup and remove return false.
    QVERIFY(!handler->setup());
    QVERIFY(!handler->remove());

    // With an empty component, display name and group come back null and hasGroup is false.
    TStpHandler *bare = handlerFor(QString());
    QVERIFY(bare->displayName().isNull());
    QVERIFY(bare->group().isNull());
    QVERIFY(!bare->hasGroup());
}

void tst_SetupHandler::uiStyle_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("interactive");

    // Without a ui element the style is UiFull; UiNone still counts as interactive, only quiet and
    // silent do not.
    QTest::newRow("absent") << "" << int(TStpHandler::UiFull) << true;
    QTest::newRow("none") << "<ui>none</ui>" << int(TStpHandler::UiNone) << true;
    QTest::newRow("quiet text") << "<ui>quiet</ui>" << int(TStpHandler::UiQuiet) << false;
    QTest::newRow("quiet attribute") << "<ui style='quiet'/>" << int(TStpHandler::UiQuiet) << false;
    QTest::newRow("silent attribute")
        << "<ui style='silent'/>" << int(TStpHandler::UiSilent) << false;
    // The words match in lower case only; any other text falls back to UiFull.
    QTest::newRow("letter case counts") << "<ui>Quiet</ui>" << int(TStpHandler::UiFull) << true;
    QTest::newRow("unknown word") << "<ui>loud</ui>" << int(TStpHandler::UiFull) << true;
    // A locale's ui text replaces the base one, but a style attribute inside a locale is not read.
    QTest::newRow("locale overrides the text")
        << "<ui>quiet</ui><locale name='de_DE'><ui>silent</ui></locale>"
        << int(TStpHandler::UiSilent) << false;
    QTest::newRow("locale attribute is not read")
        << "<locale name='de_DE'><ui style='silent'/></locale>" << int(TStpHandler::UiFull) << true;
}

void tst_SetupHandler::uiStyle()
{
    QFETCH(QString, component);
    // Makes the de_DE locale rows apply.
    ulkSetLocaleCode(QStringLiteral("de_DE"));
    TStpHandler *handler = handlerFor(component);
    QTEST(handler->uiStyle(), "style");
    QTEST(handler->isInteractive(), "interactive");

    // An explicit setUiStyle wins over what the description says.
    handler->setUiStyle(TStpHandler::UiSilent);
    QCOMPARE(handler->uiStyle(), int(TStpHandler::UiSilent));
}

void tst_SetupHandler::role_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<int>("role");

    QTest::newRow("absent") << "" << int(TStpHandler::RoleProduct);
    QTest::newRow("none") << "<role>none</role>" << int(TStpHandler::RoleNone);
    QTest::newRow("system") << "<role>system</role>" << int(TStpHandler::RoleSystem);
    QTest::newRow("support") << "<role>support</role>" << int(TStpHandler::RoleSupport);
    QTest::newRow("product") << "<role>product</role>" << int(TStpHandler::RoleProduct);
    // Matched in lower case only; anything else, like absence, yields RoleProduct.
    QTest::newRow("letter case counts") << "<role>System</role>" << int(TStpHandler::RoleProduct);
}

void tst_SetupHandler::role()
{
    QFETCH(QString, component);
    QTEST(handlerFor(component)->role(), "role");
}

void tst_SetupHandler::failShort_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<bool>("isShort");

    QTest::newRow("absent") << "" << false;
    QTest::newRow("short") << "<fail>short</fail>" << true;
    // Placeholders in fail are filled from the component's own elements.
    QTest::newRow("filled from the component") << "<fail>{how}</fail><how>short</how>" << true;
    QTest::newRow("the manager's values are not used") << "<fail>{product}</fail>" << false;
    QTest::newRow("never from a locale")
        << "<locale name='de_DE'><fail>short</fail></locale>" << false;
    // No trimming: a leading blank already keeps it from matching "short".
    QTest::newRow("blanks count") << "<fail> short</fail>" << false;
}

void tst_SetupHandler::failShort()
{
    QFETCH(QString, component);
    ulkSetLocaleCode(QStringLiteral("de_DE"));
    TStpHandler *handler = handlerFor(component);
    // Changed after the handler is built, so "{product}" would become "short" if the manager's
    // values were used; the row expects false.
    m_manager->setString(QStringLiteral("product"), QStringLiteral("short"), false);
    QTEST(handler->failShort(), "isShort");
}

void tst_SetupHandler::configArgumentsKeepFilledValuesWhole()
{
    // The expected list shows the text is split at blanks and tabs with double quotes grouping,
    // before filling, so "my pkg.rpm" from {file} stays one argument.
    TStpHandler *handler = handlerFor(QStringLiteral(
        "<command_line>-i {file}\t\"a b\" --for={product}</command_line><file>my pkg.rpm</file>"));
    QCOMPARE(handler->configArguments(QStringLiteral("command_line")),
        QStringList({ "-i", "my pkg.rpm", "a b", "--for=Prod" }));
    // A missing element gives an empty list, not an error.
    QVERIFY(handler->configArguments(QStringLiteral("nothing")).isEmpty());
}

void tst_SetupHandler::findFile_data()
{
    QTest::addColumn<QString>("topLevel");
    QTest::addColumn<QString>("browsePath");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // Points the root element at the r directory in the temporary directory once fillPaths fills
    // {dir}.
    const QString root = QStringLiteral("<root>{dir}/r</root>");
    QTest::newRow("beside the program") << ""
                                        << ""
                                        << "{app}"
                                        << "{appdir}/{app}";
    QTest::newRow("absolute path") << root << ""
                                   << "{dir}/r/onlyr.sh"
                                   << "{dir}/r/onlyr.sh";
    QTest::newRow("below the root path") << ""
                                         << ""
                                         << "inroot.sh"
                                         << "{dir}/rootpath/inroot.sh";
    QTest::newRow("below the root element") << root << ""
                                            << "onlyr.sh"
                                            << "{dir}/r/onlyr.sh";
    QTest::newRow("relative root below the root path") << "<root>rel</root>"
                                                       << ""
                                                       << "underrel.sh"
                                                       << "{dir}/rootpath/rel/underrel.sh";
    QTest::newRow("in the browse path") << root << "{dir}/browse"
                                        << "b.sh"
                                        << "{dir}/browse/b.sh";
    // With a root element, a missing file gives a null string.
    QTest::newRow("nothing found with a root element") << root << ""
                                                       << "missing.sh"
                                                       << "(null)";
    // Without a root element, the path under the root path is returned even though no such file
    // exists.
    QTest::newRow("nothing found without a root element") << ""
                                                          << ""
                                                          << "missing.sh"
                                                          << "{dir}/rootpath/missing.sh";
    // r/dir.sh is made as a directory, and a directory does not count as a found file.
    QTest::newRow("a directory is no file") << root << ""
                                            << "dir.sh"
                                            << "(null)";
    // incwd.sh exists only in the current directory, which is set to cwd below, and is still not
    // found.
    QTest::newRow("never the current directory") << root << ""
                                                 << "incwd.sh"
                                                 << "(null)";
    QTest::newRow("no name") << ""
                             << ""
                             << ""
                             << "(null)";
}

void tst_SetupHandler::findFile()
{
    QFETCH(QString, topLevel);
    QFETCH(QString, browsePath);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    const QDir dir(m_dir.path());
    // Every file is made empty; opening an existing one WriteOnly truncates it, so rerunning for
    // each row is harmless.
    for (const char *file : { "rootpath/inroot.sh", "rootpath/rel/underrel.sh", "r/onlyr.sh",
             "browse/b.sh", "cwd/incwd.sh" }) {
        dir.mkpath(QFileInfo(dir.filePath(QLatin1String(file))).path());
        QFile(dir.filePath(QLatin1String(file))).open(QIODevice::WriteOnly);
    }
    dir.mkpath(QStringLiteral("r/dir.sh"));
    // Restores the current directory when the test function returns.
    CurrentDirectoryGuard cwd;
    QDir::setCurrent(dir.filePath(QStringLiteral("cwd")));
    const auto fill = [this](const QString &text) { return fillPaths(text, m_dir.path()); };

    TStpHandler *handler = handlerFor(QString(), fill(topLevel));
    m_manager->setBrowsePath(fill(browsePath));
    const QString found = handler->findFile(fill(name));
    // A null result is turned into "(null)" so the expected column can name it.
    QCOMPARE(found.isNull() ? QStringLiteral("(null)") : found, fill(expected));
}

void tst_SetupHandler::findTrustsOnlyWhatOthersCannotChange_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("workDirectory");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("refusal");

    // The candidates: "shared" of the description's root element, then the
    // browse path "trusted".
    QTest::newRow("another user's file")
        << "theirs.sh" << false << ""
        << "{dir}/trusted/theirs.sh"
        << "the file {dir}/shared/theirs.sh is owned by uid 65534, not by root";
    QTest::newRow("a file others can write")
        << "open.sh" << false << ""
        << "{dir}/trusted/open.sh"
        << "the file {dir}/shared/open.sh is writable by group or others";
    QTest::newRow("a link") << "link.sh" << false << ""
                            << "{dir}/trusted/link.sh"
                            << "the file {dir}/shared/link.sh is a symbolic link";
    QTest::newRow("in another user's directory")
        << "inner/in.sh" << false << ""
        << "{dir}/trusted/inner/in.sh"
        << "its directory {dir}/shared/inner is owned by uid 65534, not by root";
    QTest::newRow("another user's tree") << "Help" << true << ""
                                         << "{dir}/trusted/Help"
                                         << "the directory {dir}/shared/Help is owned by uid "
                                            "65534, not by root";
    // What the payload brought is the run's own, whatever its mode.
    QTest::newRow("below the work directory") << "open.sh" << false << "{dir}/shared"
                                              << "{dir}/shared/open.sh"
                                              << "";
}

// Running as root, a candidate another user could have put or changed is
// passed over with an error line, and the search goes on.
void tst_SetupHandler::findTrustsOnlyWhatOthersCannotChange()
{
    QFETCH(QString, name);
    QFETCH(bool, directory);
    QFETCH(QString, workDirectory);
    QFETCH(QString, expected);
    QFETCH(QString, refusal);

    const QDir dir(m_dir.path());
    const auto made = [&dir](const char *name, bool asDirectory) {
        const QString path = dir.filePath(QLatin1String(name));
        return QDir().mkpath(asDirectory ? path : QFileInfo(path).path())
            && (asDirectory || QFile(path).open(QIODevice::WriteOnly));
    };
    // The trusted copies keep the owner and mode the test process gives them, while the shared
    // ones are changed below.
    for (const char *file : { "shared/theirs.sh", "shared/open.sh", "shared/inner/in.sh",
             "trusted/theirs.sh", "trusted/open.sh", "trusted/link.sh", "trusted/inner/in.sh" })
        QVERIFY(made(file, false));
    for (const char *tree : { "shared/Help", "trusted/Help" })
        QVERIFY(made(tree, true));
    const auto owned = [&dir](const char *name) {
        // lchown changes the entry itself, uid 65534, and leaves the group as it is; it needs root
        // rights, so the test fails here when not run as root.
        return lchown(QFile::encodeName(dir.filePath(QLatin1String(name))).constData(), 65534,
                   gid_t(-1))
            == 0;
    };
    QVERIFY(owned("shared/theirs.sh") && owned("shared/inner") && owned("shared/Help"));
    // Gives shared/open.sh mode 0622, writable by group and others.
    QVERIFY(QFile::setPermissions(dir.filePath("shared/open.sh"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    // m_dir persists across rows, and QFile::link fails when the link already exists, so an
    // earlier row's link is removed first.
    QFile::remove(dir.filePath("shared/link.sh"));
    // shared/link.sh becomes a symbolic link to the trusted copy, so only its being a link can
    // make it refused.
    QVERIFY(QFile::link(dir.filePath("trusted/link.sh"), dir.filePath("shared/link.sh")));
    const auto fill = [this](const QString &text) { return fillPaths(text, m_dir.path()); };

    TStpHandler *handler = handlerFor(QString(), fill("<root>{dir}/shared</root>"));
    m_manager->setBrowsePath(fill("{dir}/trusted"));
    const QString work = fill(workDirectory);
    if (!work.isEmpty())
        ulkAddPrivateDirectory(work);
    // Unregisters the work directory even when a comparison returns early; it also runs for an
    // empty path.
    const auto forget = qScopeGuard([&work] { ulkRemovePrivateDirectory(work); });
    const LogCapture log;
    // The tree row searches for a directory, the others for a file.
    const QString found = directory ? handler->findDirectory(name) : handler->findFile(name);

    QCOMPARE(found, fill(expected));
    // Only error lines count; other log output is ignored.
    const QStringList errors = log.lines().filter(QStringLiteral("ERROR "));
    if (refusal.isEmpty()) {
        QCOMPARE(errors, QStringList());
        return;
    }
    // Once, though two candidates name the same place.
    QCOMPARE(errors,
        QStringList(fill("ERROR default: refusing {dir}/shared/%1: %2").arg(name, fill(refusal))));
}

void tst_SetupHandler::fatalMessageAbortsPlainHandler()
{
    TStpHandler *handler = handlerFor(QString());
    QSignalSpy states(handler, &TStpHandler::stateChange);
    QSignalSpy aborting(handler, &TStpHandler::aborting);
    QSignalSpy messages(handler, &TStpHandler::exceptionMessage);

    // A warning leaves the status unchecked.
    handler->reportMessage(STP::eMessageTypeWarning, QStringLiteral("just so"));
    QCOMPARE(handler->status(), STP::eStatusUnchecked);
    handler->reportMessage(STP::eMessageTypeFatal, QStringLiteral("broken"));

    QCOMPARE(handler->status(), STP::eStatusFailed);
    QCOMPARE(handler->lastMessage(), QStringLiteral("broken"));
    // The fatal message sets the status to Failed without a stateChange signal, emits aborting
    // once, and emits exceptionMessage for both messages; the second carries the fatal type and
    // the handler.
    QCOMPARE(states.count(), 0);
    QCOMPARE(aborting.count(), 1);
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.at(1).at(0).value<STP::eMessageType>(), STP::eMessageTypeFatal);
    QCOMPARE(messages.at(1).at(1).value<TStpHandler *>(), handler);
}

void tst_SetupHandler::directives_data()
{
    QTest::addColumn<QString>("directive");
    QTest::addColumn<STP::eStatus>("status");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("message");

    // applyDirective receives the element name, the default value "install", the reason "asked", a
    // failure message template and "@default"; install gives Ready, hold gives Ok, and any other
    // word gives Failed.
    QTest::newRow("install") << "<act>install</act>" << STP::eStatusReady
                             << "Installing \"Tools\" as directed. (asked)"
                             << "(null)";
    QTest::newRow("hold") << "<act>hold</act>" << STP::eStatusOk
                          << "Not Installing \"Tools\" as directed. (asked)"
                          << "(null)";
    // Only the failing case sets lastMessage: the template is filled with the display name and
    // product, and its double blank comes out as one, giving "Tools of Prod was held back.".
    QTest::newRow("anything else fails")
        << "<act>later</act>" << STP::eStatusFailed << "Failing \"Tools\" as directed. (asked)"
        << "Tools of Prod was held back.";
    // Without an act element the default "install" decides.
    QTest::newRow("the default decides")
        << "" << STP::eStatusReady << "Installing \"Tools\" as directed. (asked)"
        << "(null)";
}

void tst_SetupHandler::directives()
{
    QFETCH(QString, directive);
    QFETCH(QString, message);
    LogCapture log;
    TStpHandler *handler
        = handlerFor(QStringLiteral("<display_name>Tools</display_name>") + directive);

    QTEST(
        handler->applyDirective(QStringLiteral("act"), QStringLiteral("install"),
            QStringLiteral("asked"), QStringLiteral("{display_name}  of {product} was held back."),
            QStringLiteral("@default")),
        "status");
    QFETCH(QString, logLine);
    // The log line quotes the display name and puts the reason in parentheses.
    QVERIFY(log.lines().contains(logLine));
    const QString last = handler->lastMessage();
    QCOMPARE(last.isNull() ? QStringLiteral("(null)") : last, message);
}

void tst_SetupHandler::errorTexts()
{
    // Each table ends with a zero code and a null text; lookups stop there.
    static const SStpErrorText table[]
        = { { 7, "Disk {product} full" }, { 9, "Nine" }, { 0, nullptr } };
    static const SStpErrorText later[] = { { 7, "Shadowed" }, { 8, "Eight" }, { 0, nullptr } };
    TStpHandler *handler = handlerFor(QString());
    // Before any table is added, every code gets this fallback text.
    QCOMPARE(handler->errorText(7), QStringLiteral("Unknown error code: (7)"));

    handler->addErrorTable(table);
    // The earlier table wins for code 7, so "Shadowed" is never used, while code 8 comes only from
    // this one.
    handler->addErrorTable(later);
    QCOMPARE(handler->errorText(7), QStringLiteral("Disk Prod full"));
    QCOMPARE(handler->errorText(8), QStringLiteral("Eight"));
    // Code 0 is the terminator, not an entry, so it stays unknown.
    QCOMPARE(handler->errorText(0), QStringLiteral("Unknown error code: (0)"));
}

void tst_SetupHandler::addedPagesAreNamed()
{
    TUlkPluginManager plugins;
    auto *plugin = new TUlkPlugin(&plugins, nullptr, "Setup");
    auto *action = new TUlkPluginAction(plugin, QStringLiteral("Install"));
    plugin->addAction(action);

    TStpHandler *handler = handlerFor(QString());
    // addPage puts the page on the action and records its name on the handler; the manager's page
    // names list matches the handler's.
    handler->addPage(action,
        new TUlkPluginPage(action, QStringLiteral("StpIntroPage"), QStringLiteral("In"), nullptr));
    handler->addPage(action,
        new TUlkPluginPage(action, QStringLiteral("StpTargetPage"), QStringLiteral("To"), nullptr));
    QCOMPARE(action->pageCount(), 2);
    QVERIFY(action->findPage(QStringLiteral("StpTargetPage")));
    QCOMPARE(handler->pageNames(), QStringList({ "StpIntroPage", "StpTargetPage" }));
    QCOMPARE(m_manager->pageNames(), handler->pageNames());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_SetupHandler)
#include "tst_setuphandler.moc"
