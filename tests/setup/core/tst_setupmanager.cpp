/*
 * Drives TStpManager through its whole life: locating and vetting a setup description, reading it
 * into top-level symbols and into handlers built by registered factories, answering localized and
 * substituted values and the sidebar path, and running the handlers through start() while checking
 * results, relayed signals and stop requests. initTestCase must run first, because it registers
 * the default and "scripted" handler factories that every manager built here relies on. The
 * ScriptedHandler run list and nested result, the locale code, the quit request and the run-end
 * state are shared across tests, so init and cleanup reset them. Most descriptions come from
 * document() and are written into m_dir.
 */
#include "../../foundation/currentdirectoryguard.h"
#include "../../foundation/globalparameters.h"
#include "../../foundation/logcapture.h"
#include "../../foundation/privatesettings.h"
#include "rootonly.h"
#include "scriptedhandler.h"
#include "setupfixture.h"
#include "stphandler.h"
#include "stpmanager.h"
#include "stprunoutcome.h"
#include "ulklocale.h"
#include "ulkquitrequest.h"
#include "ulkxmlnode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using RunResult = TStpManager::RunResult;

class tst_SetupManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void identity();
    void locatesDescription_data();
    void locatesDescription();
    void untrustedDescriptionPassedOver_data();
    void untrustedDescriptionPassedOver();
    void descriptionWithoutSetupElement_data();
    void descriptionWithoutSetupElement();
    void topLevelValuesBecomeSymbols();
    void valuesKeepEveryCharacter();
    void buildsHandlersInDocumentOrder();
    void readingAgainDropsOldHandlers();
    void factoryRegisteredAgainReplacesEarlier();
    void configValue_data();
    void configValue();
    void componentValue();
    void componentInstaller_data();
    void componentInstaller();
    void sidebarPath_data();
    void sidebarPath();
    void start_data();
    void start();
    void firstPassReportsEveryEnabledHandler();
    void plainHandlerEndsFailed();
    void relaysOnlyWhileHandlerRuns();
    void nestedCallsRefusedWhileRunning();
    void noHandlerStartsOnceStopped_data();
    void noHandlerStartsOnceStopped();
    void runFlags();

private:
    // Wraps the given component markup in a setup element whose product is "P", so every
    // description built this way carries a product symbol.
    static QString document(const QString &components);
    // Creates any missing parent directories first. A failed QVERIFY here returns only from this
    // helper and marks the test failed, while the caller goes on.
    void writeFile(const QString &path, const QString &text);
    // Collects each handler's objectName in list order, which the tests compare with the kind a
    // factory gave its handler.
    QStringList kinds(const TStpManager &manager);

    // One temporary directory kept for the whole test case; tests that write into it use distinct
    // file names.
    QTemporaryDir m_dir;
};

QString tst_SetupManager::document(const QString &components)
{
    return QStringLiteral("<setup><product>P</product>%1</setup>").arg(components);
}

void tst_SetupManager::writeFile(const QString &path, const QString &text)
{
    // Because the parent path is created, a placedAt of "root/setup.xml/x" turns setup.xml into a
    // directory holding the file x.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QStringList tst_SetupManager::kinds(const TStpManager &manager)
{
    QStringList names;
    for (int i = 0; i < manager.handlerCount(); ++i)
        names.append(manager.handlerAt(i)->objectName());
    return names;
}

void tst_SetupManager::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The factory registrations happen once, before any manager exists, and every later test
    // relies on them.
    stpRegisterDefaultHandler();
    stpRegisterHandlerFactory(QStringLiteral("scripted"), newScriptedHandler);
}

void tst_SetupManager::init()
{
    // The scripted handlers record into static state, so it is cleared here and each test sees
    // only its own runs and nested result.
    ScriptedHandler::runs().clear();
    ScriptedHandler::nestedResult().reset();
    // The configValue and componentValue rows depend on de_DE being the user's locale.
    ulkSetLocaleCode(QStringLiteral("de_DE"));
    // Clears the run-end state, so a failure standing from one row does not carry into the next
    // one's stpFailureStands check.
    stpResetRunEnd();
}

void tst_SetupManager::cleanup()
{
    ulkSetLocaleCode(QString());
    // Undoes a quit request left by the <quits/> rows of noHandlerStartsOnceStopped.
    ulkResetQuitRequest();
    stpResetRunEnd();
}

// Its persistent values live under its own name; it belongs to no plugin
// manager.
void tst_SetupManager::identity()
{
    TStpManager manager(QStringLiteral("/r"));
    QCOMPARE(manager.paramName(), QStringLiteral("/StpManager"));
    QVERIFY(!manager.manager());
}

void tst_SetupManager::locatesDescription_data()
{
    QTest::addColumn<QString>("placedAt");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("setupConfig");
    QTest::addColumn<bool>("configured");

    // placedAt is relative to the row's temporary directory. An empty argument and an empty
    // setup_config leave the manager to search for the default name setup.xml.
    QTest::newRow("default name in the current directory") << "cwd/setup.xml"
                                                           << ""
                                                           << "" << true;
    QTest::newRow("default name below the root path") << "root/setup.xml"
                                                      << ""
                                                      << "" << true;
    QTest::newRow("given name below the root path") << "root/SETUP"
                                                    << "SETUP"
                                                    << "" << true;
    // "{dir}" is replaced by the temporary directory's path before use, which makes the argument
    // absolute.
    QTest::newRow("absolute name") << "elsewhere/any.xml"
                                   << "{dir}/elsewhere/any.xml"
                                   << "" << true;
    // With no argument, the name setup_config gives is searched for below the root path.
    QTest::newRow("name from the parameter") << "root/other.xml"
                                             << ""
                                             << "other.xml" << true;
    // Only root/setup.xml exists. The row expects the given name SETUP not to be swapped for the
    // default, so nothing is configured.
    QTest::newRow("given name found nowhere") << "root/setup.xml"
                                              << "SETUP"
                                              << "" << false;
    // Here setup.xml under root is a directory, created as the parent of x, and the row expects it
    // not to count as a description.
    QTest::newRow("a directory is no description") << "root/setup.xml/x"
                                                   << ""
                                                   << "" << false;
}

void tst_SetupManager::locatesDescription()
{
    QFETCH(QString, placedAt);
    QFETCH(QString, argument);
    QFETCH(QString, setupConfig);

    // Each row gets its own temporary directory, so files placed by one row are never seen by
    // another.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("cwd"));
    QDir(dir.path()).mkpath(QStringLiteral("root"));
    writeFile(dir.filePath(placedAt), document(QStringLiteral("<component/>")));
    // The guard is constructed before the current directory is changed to cwd below.
    CurrentDirectoryGuard cwd;
    QDir::setCurrent(dir.filePath(QStringLiteral("cwd")));
    GlobalParameters parameters;
    parameters.set(QStringLiteral("setup_config"), setupConfig);

    TStpManager manager(dir.filePath(QStringLiteral("root")));
    // QString::replace works in place, so argument itself becomes the absolute path passed on.
    manager.setConfigPath(argument.replace(QStringLiteral("{dir}"), dir.path()));

    QTEST(manager.isConfigured(), "configured");
    // Every placed description holds exactly one component, hence one handler when configured and
    // none otherwise.
    QCOMPARE(manager.handlerCount(), manager.isConfigured() ? 1 : 0);
    QCOMPARE(manager.configRoot() != nullptr, manager.isConfigured());
}

void tst_SetupManager::untrustedDescriptionPassedOver_data()
{
    // What is wrong with cwd/setup.xml: it or its directory belongs to another
    // user, is writable by others, is a link or has a second one, or it is
    // cut off.
    QTest::addColumn<QString>("fault");
    // The value for the setup_config parameter; "{file}" stands for the absolute path of
    // cwd/setup.xml.
    QTest::addColumn<QString>("setupConfig");
    // The product of the description read: "Here" from the current
    // directory, "Root" from the root path.
    QTest::addColumn<QString>("product");
    // Why the checks refused it, {file} and {dir} standing for its path
    // and the current directory's.
    QTest::addColumn<QString>("refusal");

    // A null refusal means no "Refusing" line is expected in the log at all.
    QTest::newRow("trusted") << ""
                             << ""
                             << "Here" << QString();
    // Each refused row expects the manager to fall back to root/setup.xml, whose product is
    // "Root".
    QTest::newRow("file of another user") << "file"
                                          << ""
                                          << "Root"
                                          << "the file {file} is owned by uid 65534, not by root";
    QTest::newRow("file writable by others") << "file+o"
                                             << ""
                                             << "Root"
                                             << "the file {file} is writable by group or others";
    QTest::newRow("directory of another user")
        << "directory"
        << ""
        << "Root"
        << "its directory {dir} is owned by uid 65534, not by root";
    QTest::newRow("directory writable by group")
        << "directory+g"
        << ""
        << "Root"
        << "its directory {dir} is writable by group or others";
    QTest::newRow("symbolic link") << "link"
                                   << ""
                                   << "Root"
                                   << "the file {file} is a symbolic link";
    // ::link gives elsewhere.xml and cwd/setup.xml one inode, so its link count is 2.
    QTest::newRow("second hard link") << "hard link"
                                      << ""
                                      << "Root"
                                      << "the file {file} has 2 links";
    // A name the parameter gives is searched for as the default is; only an
    // absolute one names the file itself.
    QTest::newRow("named by the parameter") << "file"
                                            << "setup.xml"
                                            << "Root"
                                            << "the file {file} is owned by uid 65534, not by root";
    // The same file owned by uid 65534 is read without a refusal when an absolute path names it.
    QTest::newRow("named by the operator's absolute path") << "file"
                                                           << "{file}"
                                                           << "Here" << QString();
    // A truncated description falls back to the root one as well, but logs no "Refusing" line.
    QTest::newRow("not well formed") << "cut off"
                                     << ""
                                     << "Root" << QString();
}

void tst_SetupManager::untrustedDescriptionPassedOver()
{
    // Changing a file's owner to another uid with chown needs root privileges as well.
    ULK_REQUIRE_ROOT("only root refuses descriptions");
    QFETCH(QString, fault);
    QFETCH(QString, setupConfig);
    QFETCH(QString, product);
    QFETCH(QString, refusal);

    QTemporaryDir dir;
    const QString here = dir.filePath(QStringLiteral("cwd"));
    const QString file = here + QStringLiteral("/setup.xml");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.xml"));
    // elsewhere.xml is the source of every cwd variant: copied, linked to symbolically, or given a
    // second hard link.
    writeFile(elsewhere, QStringLiteral("<setup><product>Here</product></setup>"));
    writeFile(dir.filePath(QStringLiteral("root/setup.xml")),
        QStringLiteral("<setup><product>Root</product></setup>"));
    // writeFile created only root/, so the cwd directory is made here, before a link or copy is
    // placed into it.
    QDir().mkpath(here);
    if (fault == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, file));
    else if (fault == QLatin1String("hard link"))
        QVERIFY(
            ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(file).constData())
            == 0);
    else if (fault == QLatin1String("cut off"))
        writeFile(file, QStringLiteral("<setup><product>Here</product>"));
    else
        QVERIFY(QFile::copy(elsewhere, file));
    // Faults that start with "file" act on the description itself; the others act on its
    // directory.
    const QByteArray target
        = QFile::encodeName(fault.startsWith(QLatin1String("file")) ? file : here);
    // Only the exact "file" and "directory" faults change the owner; the "+o" and "+g" variants
    // stay owned by root and differ only in mode.
    if (fault == QLatin1String("file") || fault == QLatin1String("directory"))
        QVERIFY(::chown(target.constData(), 65534, 65534) == 0);
    if (fault.endsWith(QLatin1String("+o")) || fault.endsWith(QLatin1String("+g")))
        QVERIFY(::chmod(target.constData(), fault.endsWith(QLatin1Char('o')) ? 0646 : 0775) == 0);
    CurrentDirectoryGuard cwd;
    QDir::setCurrent(here);
    GlobalParameters parameters;
    parameters.set(
        QStringLiteral("setup_config"), setupConfig.replace(QStringLiteral("{file}"), file));

    const LogCapture log;
    TStpManager manager(dir.filePath(QStringLiteral("root")));
    // An empty path makes the manager search with the default name, or with the name setup_config
    // gives.
    manager.setConfigPath(QString());

    QVERIFY(manager.isConfigured());
    QCOMPARE(manager.stringValue(QStringLiteral("product")), product);
    // The expected message names the vetted path in canonical form, with links in the temporary
    // path resolved, while its first part keeps the path as built.
    const QString canonical = QFileInfo(here).canonicalFilePath();
    QStringList refusals;
    if (!refusal.isNull())
        refusals.append(
            QStringLiteral("ERROR Refusing description %1: %2")
                .arg(file,
                    QString(refusal)
                        .replace(QStringLiteral("{file}"), canonical + QStringLiteral("/setup.xml"))
                        .replace(QStringLiteral("{dir}"), canonical)));
    // With a null refusal the expected list stays empty, so the test also checks that no refusal
    // was logged.
    QCOMPARE(log.lines().filter(QStringLiteral("Refusing")), refusals);
}

void tst_SetupManager::descriptionWithoutSetupElement_data()
{
    QTest::addColumn<QString>("text");
    // A document that is not well formed is no document at all.
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("fault");

    // A well-formed document with a different top-level element still yields a root, but a null
    // node.
    QTest::newRow("another top-level element")
        << "<install><component/></install>" << true << "{file} has no \"setup\" element";
    QTest::newRow("cut off") << "<setup><component/><component>" << false
                             << "{file} is not well formed";
    // An empty file counts as not well formed, the same as a truncated one.
    QTest::newRow("empty file") << "" << false << "{file} is not well formed";
}

void tst_SetupManager::descriptionWithoutSetupElement()
{
    QFETCH(QString, text);
    QFETCH(bool, document);
    QFETCH(QString, fault);
    const QString path = m_dir.filePath(QStringLiteral("nosetup.xml"));
    writeFile(path, text);
    LogCapture log;

    TStpManager manager(m_dir.path());
    manager.setConfigPath(path);

    QVERIFY(!manager.isConfigured());
    // A root exists only for well-formed text, as the document column says.
    QCOMPARE(manager.configRoot() != nullptr, document);
    QVERIFY(!manager.configRoot() || ulkIsNullXmlNode(manager.configRoot()));
    QCOMPARE(manager.handlerCount(), 0);
    // configFault names the file by the path as given, for example ".../nosetup.xml has no
    // \"setup\" element".
    QCOMPARE(manager.configFault(), fault.replace(QStringLiteral("{file}"), path));
    // A rejected description never reaches the point of announcing it and setting parameters.
    QVERIFY(!log.text().contains(QStringLiteral("Found a configuration")));
}

void tst_SetupManager::topLevelValuesBecomeSymbols()
{
    const QString path = m_dir.filePath(QStringLiteral("symbols.xml"));
    writeFile(path,
        QStringLiteral("<setup><product>Prod</product><version>2.1</version><variant/>"
                       "<display_status>Always</display_status>"
                       "<component><display_name>{product} {version}{variant} {title}"
                       "</display_name></component></setup>"));
    LogCapture log;

    TStpManager manager(m_dir.path());
    // Values set before reading act as symbols too. The description's version 2.1 overwrites
    // "old", while title, absent from the description, keeps "kept".
    manager.setString(QStringLiteral("version"), QStringLiteral("old"), false);
    manager.setString(QStringLiteral("title"), QStringLiteral("kept"), false);
    manager.setConfigPath(path);

    QVERIFY(manager.isConfigured());
    QVERIFY(log.lines().contains(
        QStringLiteral("Found a configuration at %1, setting parameters.").arg(path)));
    // Traced: "{product} {version}{variant} {title}" gives "Prod" + " " + "2.1" + "" + " " +
    // "kept", which is "Prod 2.1 kept"; the empty variant adds nothing.
    QCOMPARE(manager.handlerAt(0)->displayName(), QStringLiteral("Prod 2.1 kept"));
    QCOMPARE(manager.stringValue(QStringLiteral("display_status")), QStringLiteral("Always"));
    // An empty <variant/> still becomes a symbol, with an empty but non-null value.
    QVERIFY(!manager.stringValue(QStringLiteral("variant")).isNull());
}

// U+FEFF after an entity and as a character reference: expat hands both
// over as pieces of their own.
void tst_SetupManager::valuesKeepEveryCharacter()
{
    const QString path = m_dir.filePath(QStringLiteral("zwnbsp.xml"));
    // &amp; decodes to "&", so product becomes "K&" followed by U+FEFF and "V", and version
    // becomes "1", U+FEFF, "0".
    writeFile(path,
        QStringLiteral("<setup><product>K&amp;\uFEFFV</product><version>1&#xFEFF;0</version>"
                       "<component><display_name>{product} {version}</display_name></component>"
                       "</setup>"));
    LogCapture log;

    TStpManager manager(m_dir.path());
    manager.setConfigPath(path);

    QVERIFY(manager.isConfigured());
    // The component's name takes the values as symbols, a page text from the
    // description, which the log shows (escaped, as it is invisible).
    QCOMPARE(manager.handlerAt(0)->displayName(), QStringLiteral("K&\uFEFFV 1\uFEFF0"));
    // Substituting against the top-level element resolves the same symbols as the component's name
    // does.
    QCOMPARE(manager.substitute(QStringLiteral("{product} {version}"), manager.configRoot()),
        QStringLiteral("K&\uFEFFV 1\uFEFF0"));
    const QStringList lines = log.lines();
    QVERIFY(lines.contains(QStringLiteral(" --- Found: K&\\ufeffV")));
    QVERIFY(lines.contains(QStringLiteral(" --- Found: 1\\ufeff0")));
}

void tst_SetupManager::buildsHandlersInDocumentOrder()
{
    LogCapture log;
    TStpManager manager(m_dir.path());
    // Components a to g test in turn: a named kind, no handler element, an empty one, a name with
    // a leading space, an unknown kind, an empty architecture, and an architecture list.
    manager.setConfigNode(parseDescription(document(QStringLiteral(
        "<component name='a'><handler>scripted</handler><group>g</group></component>"
        "<component name='b'/>"
        "<component name='c'><handler/></component>"
        "<component name='d'><handler> scripted</handler><group/></component>"
        "<component name='e'><handler>nosuchkind</handler><group/></component>"
        "<component name='f'><handler>scripted</handler><architecture/><group/></component>"
        "<component name='g'><handler>scripted</handler>"
        "<architecture>x86_64 i386</architecture></component>"))));

    // b and c get the default kind; d's " scripted" is matched as "scripted"; e, the unknown kind,
    // and g yield no handler.
    QCOMPARE(
        kinds(manager), QStringList({ "scripted", "default", "default", "scripted", "scripted" }));
    // Index 3 is f, which confirms the skipped e left no gap in the list.
    QCOMPARE(manager.handlerAt(3)->name(), QStringLiteral("f"));
    // Handlers are parented to the manager, which makes it their QObject owner.
    QCOMPARE(manager.handlerAt(0)->parent(), &manager);
    QCOMPARE(manager.selectableCount(), 2);
    // Indexes below zero and at or past the count both give a null handler rather than failing.
    QVERIFY(!manager.handlerAt(-1));
    QVERIFY(!manager.handlerAt(manager.handlerCount()));
    QVERIFY(!manager.handlerAt(99));
    QVERIFY(log.lines().contains(QStringLiteral("instantiating handler: nosuchkind")));
    QVERIFY(log.lines().contains(QStringLiteral("adding handler: scripted to fHandlerList")));
}

void tst_SetupManager::readingAgainDropsOldHandlers()
{
    const QString first = m_dir.filePath(QStringLiteral("first.xml"));
    writeFile(first, document(QStringLiteral("<component><group/></component>")));
    const QString second = m_dir.filePath(QStringLiteral("second.xml"));
    writeFile(second, document(QStringLiteral("<component/><component/>")));

    TStpManager manager(m_dir.path());
    manager.setConfigPath(first);
    // QPointer nulls itself when its object is deleted, so it shows whether reading again
    // destroyed the old handlers.
    QPointer<TStpHandler> old = manager.handlerAt(0);
    manager.setConfigPath(second);
    QVERIFY(old.isNull());
    QCOMPARE(manager.handlerCount(), 2);
    // Neither component of the second description has a group, and the test expects none to count
    // as selectable.
    QCOMPARE(manager.selectableCount(), 0);

    old = manager.handlerAt(0);
    // Pointing at a missing file drops the handlers and the root, leaving the manager
    // unconfigured.
    manager.setConfigPath(m_dir.filePath(QStringLiteral("missing.xml")));
    QVERIFY(old.isNull());
    QCOMPARE(manager.handlerCount(), 0);
    QVERIFY(!manager.configRoot());
    QVERIFY(!manager.isConfigured());
}

namespace {

// Has the same signature as newScriptedHandler, so it can be registered under the same name. Its
// handler's kind reads "other".
TStpHandler *newOtherHandler(TStpManager *manager, TUlkXmlNode *element)
{
    return new TStpHandler(element, manager, "other");
}

} // namespace

void tst_SetupManager::factoryRegisteredAgainReplacesEarlier()
{
    LogCapture log;
    stpRegisterHandlerFactory(QStringLiteral("swapped"), newScriptedHandler);
    // The second registration under "swapped" is expected to replace the first, not to be added
    // beside it.
    stpRegisterHandlerFactory(QStringLiteral("swapped"), newOtherHandler);

    TStpManager manager(m_dir.path());
    manager.setConfigNode(
        parseDescription(document(QStringLiteral("<component><handler>swapped</handler>"
                                                 "</component>"))));
    QCOMPARE(kinds(manager), QStringList { "other" });
    // The log line is expected to show the factory function's address as a decimal integer.
    const QString address = QString::number(reinterpret_cast<quintptr>(&newOtherHandler));
    QVERIFY(log.lines().contains(
        QStringLiteral("TStpManager registered handler factory: swapped, %1").arg(address)));
}

void tst_SetupManager::configValue_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");

    // The de_DE locale overrides display_name and adds group. description uses symbols, one of
    // them unknown, and empty is present but has no text.
    const QString localized = QStringLiteral(
        "<component><display_name>plain</display_name>"
        "<locale name='fr_FR'><display_name>français</display_name></locale>"
        "<locale name='de_DE'><display_name>deutsch</display_name><group>G</group></locale>"
        "<description>{display_name} of {product}, {unknown}</description>"
        "<empty/></component>");
    // configValue prefers the user's de_DE locale, while configText reads only the element's own
    // child.
    QTest::newRow("the user's locale wins") << localized << "display_name"
                                            << "deutsch"
                                            << "plain";
    // A de_DE locale that lacks the key falls back to the element's own value.
    QTest::newRow("locale without the key falls back")
        << "<component><locale name='de_DE'/><group>g</group></component>"
        << "group"
        << "g"
        << "g";
    // Another locale holding the key does not help: both calls give the fallback.
    QTest::newRow("only another locale has it")
        << "<component><locale name='fr_FR'><role>system</role></locale></component>"
        << "role"
        << "(default)"
        << "(default)";
    // Traced: {display_name} takes the element's own "plain" (not "deutsch"), {product} the
    // manager's "Prod", and {unknown} stays as written.
    QTest::newRow("names filled from the element and the manager") << localized << "description"
                                                                   << "plain of Prod, {unknown}"
                                                                   << "plain of Prod, {unknown}";
    QTest::newRow("missing") << localized << "nothing"
                             << "(default)"
                             << "(default)";
    // A present but empty child gives an empty string, not the fallback.
    QTest::newRow("present but empty") << localized << "empty"
                                       << ""
                                       << "";
}

void tst_SetupManager::configValue()
{
    QFETCH(QString, component);
    QFETCH(QString, key);

    TStpManager manager(m_dir.path());
    manager.setString(QStringLiteral("product"), QStringLiteral("Prod"), false);
    manager.setConfigNode(parseDescription(document(component)));
    // The first handler's config node is the single component element under test.
    TUlkXmlNode *element = manager.handlerAt(0)->configNode();
    const QString fallback = QStringLiteral("(default)");

    const QString value = manager.configValue(element, key, fallback);
    QTEST(value, "value");
    // The value is never null, even in the rows where the fallback or an empty text is returned.
    QCOMPARE(value.isNull(), false);
    QTEST(manager.configText(element, key, fallback), "text");
}

void tst_SetupManager::componentValue()
{
    TStpManager manager(m_dir.path());
    const QString fallback = QStringLiteral("Choose.");
    // Before any description is set, the manager answers with the fallback.
    QCOMPARE(manager.componentValue(QStringLiteral("chooser"), QStringLiteral("heading"), fallback),
        fallback);
    QVERIFY(!manager.hasConfigElement(QStringLiteral("chooser")));

    manager.setString(QStringLiteral("product"), QStringLiteral("P"), false);
    // This description has a top-level chooser but no component, so no handlers are built.
    manager.setConfigNode(parseDescription(QStringLiteral(
        "<setup><chooser><heading>Pick {product}</heading>"
        "<locale name='de_DE'><message>Wählen</message></locale></chooser></setup>")));
    QVERIFY(manager.hasConfigElement(QStringLiteral("chooser")));
    QVERIFY(!manager.hasConfigElement(QStringLiteral("browser")));
    // "Pick {product}" becomes "Pick P" from the symbol set just above.
    QCOMPARE(manager.componentValue(QStringLiteral("chooser"), QStringLiteral("heading")),
        QStringLiteral("Pick P"));
    // message exists only inside the de_DE locale, which the locale set in init selects.
    QCOMPARE(manager.componentValue(QStringLiteral("chooser"), QStringLiteral("message")),
        QStringLiteral("Wählen"));
    QCOMPARE(manager.componentValue(QStringLiteral("browser"), QStringLiteral("heading"), fallback),
        fallback);
}

void tst_SetupManager::componentInstaller_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("installer");

    QTest::newRow("a top-level value of the description")
        << "<setup><product>New</product><component><installer>{product}/rpm</installer>"
           "</component></setup>"
        << "New/rpm";
    // The later description lacks version, so the "1" read from the earlier one still applies,
    // both before and after the later one is read.
    QTest::newRow("a top-level value it lacks")
        << "<setup><component><installer>{version}/rpm</installer></component></setup>"
        << "1/rpm";
    // tooldir was set on the manager, not read from any description.
    QTest::newRow("a value added to the manager")
        << "<setup><component><installer>{tooldir}/rpm</installer></component></setup>"
        << "tools/rpm";
    // A child of the component with a symbol's name overrides the top-level value: "C" rather than
    // "New".
    QTest::newRow("the component's own value first")
        << "<setup><product>New</product><component><product>C</product>"
           "<installer>{product}/rpm</installer></component></setup>"
        << "C/rpm";
}

// Read from a description the manager has not read yet, the installer is
// what it will be once the manager has read it.
void tst_SetupManager::componentInstaller()
{
    QFETCH(QString, description);
    QFETCH(QString, installer);

    const QString earlier = m_dir.filePath(QStringLiteral("earlier.xml"));
    writeFile(earlier, QStringLiteral("<setup><product>Old</product><version>1</version></setup>"));
    const QString later = m_dir.filePath(QStringLiteral("later.xml"));
    writeFile(later, description);
    TStpManager manager(m_dir.path());
    // Reading earlier.xml first supplies product "Old" and version "1", which the rows'
    // descriptions may or may not override.
    manager.setConfigPath(earlier);
    manager.setString(QStringLiteral("tooldir"), QStringLiteral("tools"), false);

    // XmlTree<> holds the parsed tree for the rest of the test; its component is never handed to
    // the manager.
    const XmlTree<> unread(parseDescription(description));
    QCOMPARE(manager.componentInstaller(unread->child(QStringLiteral("component"))), installer);
    manager.setConfigPath(later);
    QCOMPARE(manager.componentInstaller(manager.handlerAt(0)->configNode()), installer);
}

void tst_SetupManager::sidebarPath_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("rootPath");
    QTest::addColumn<QString>("expected");

    // fillPaths fills "{dir}" from m_dir's path, along with the other brace names these rows use.
    QTest::newRow("inline picture") << "<sidebar>PNG:{product}</sidebar>"
                                    << "{dir}"
                                    << "PNG:Prod";
    // Without a sidebar element the result is a null string, which the test prints as "(null)".
    QTest::newRow("no sidebar") << ""
                                << "{dir}"
                                << "(null)";
    QTest::newRow("in the current directory") << "<sidebar>side.png</sidebar>"
                                              << "/nowhere"
                                              << "side.png";
    // A <root> element in the description takes precedence over the manager's root path.
    QTest::newRow("below the root element") << "<sidebar>pics/a.png</sidebar><root>{dir}/r</root>"
                                            << "/nowhere"
                                            << "{dir}/r/pics/a.png";
    QTest::newRow("below the root path") << "<sidebar>pics/a.png</sidebar>"
                                         << "{dir}/r"
                                         << "{dir}/r/pics/a.png";
    QTest::newRow("beside the program below a relative root")
        << "<sidebar>{app}</sidebar><root>.</root>"
        << "/nowhere"
        << "{appdir}/./{app}";
    // b.png exists nowhere, so the relative name comes back unchanged.
    QTest::newRow("found nowhere") << "<sidebar>pics/b.png</sidebar><root>{dir}/r</root>"
                                   << "/nowhere"
                                   << "pics/b.png";
    // An empty root path and no <root> element: the program's name alone is joined to its
    // directory.
    QTest::newRow("no root anywhere") << "<sidebar>{app}</sidebar>"
                                      << ""
                                      << "{appdir}/{app}";
}

void tst_SetupManager::sidebarPath()
{
    QFETCH(QString, setup);
    QFETCH(QString, rootPath);
    QFETCH(QString, expected);

    QTemporaryDir cwdDir;
    // side.png exists only in the current directory and pics/a.png only under m_dir/r; b.png is
    // never created.
    writeFile(cwdDir.filePath(QStringLiteral("side.png")), QStringLiteral("x"));
    writeFile(m_dir.filePath(QStringLiteral("r/pics/a.png")), QStringLiteral("x"));
    CurrentDirectoryGuard cwd;
    QDir::setCurrent(cwdDir.path());
    const auto fill = [this](const QString &text) { return fillPaths(text, m_dir.path()); };
    const QString path = m_dir.filePath(QStringLiteral("sidebar.xml"));
    writeFile(path, QStringLiteral("<setup><product>Prod</product>%1</setup>").arg(fill(setup)));

    TStpManager manager(fill(rootPath));
    manager.setConfigPath(path);
    const QString found = manager.sidebarPath();
    // A null result is mapped to "(null)" so it can be told apart from an empty one.
    QCOMPARE(found.isNull() ? QStringLiteral("(null)") : found, fill(expected));
}

void tst_SetupManager::start_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<RunResult>("result");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<bool>("failureStands");

    // Builds one component that uses the scripted handler, with extra children that steer how it
    // behaves.
    const auto scripted = [](const char *name, const char *children) {
        return QStringLiteral("<component name='%1'><handler>scripted</handler>%2</component>")
            .arg(QLatin1String(name), QLatin1String(children));
    };
    QTest::newRow("no handlers") << "" << RunResult::NothingToDo << QStringList() << false;
    QTest::newRow("system and support roles only")
        << scripted("a", "<role>system</role>") + scripted("b", "<role>support</role>")
        << RunResult::NothingToDo << QStringList() << false;
    QTest::newRow("every product installed already")
        << scripted("a", "<start>Ok</start>") + scripted("b", "<start>Ok</start><succeeds/>")
        << RunResult::NothingToDo << QStringList() << false;
    // A standing earlier failure makes the answer Failed without running anything, b included.
    QTest::newRow("a failure from an earlier run")
        << scripted("a", "<start>Failed</start>") + scripted("b", "<succeeds/>")
        << RunResult::Failed << QStringList() << true;
    QTest::newRow("installs in document order")
        << scripted("a", "<succeeds/>") + scripted("b", "<start>Ok</start>")
            + scripted("c", "<succeeds/>")
        << RunResult::Installed << QStringList({ "a", "c" }) << false;
    // The disabled b is never run, so only a appears in the run list.
    QTest::newRow("a failure and then a disabled handler")
        << scripted("a", "") + scripted("b", "<disabled/><succeeds/>") << RunResult::Failed
        << QStringList { "a" } << true;
    QTest::newRow("installed and then skipped")
        << scripted("a", "<succeeds/>") + scripted("b", "<disabled/>") << RunResult::Installed
        << QStringList { "a" } << false;
    QTest::newRow("a failure does not stop the run")
        << scripted("a", "") + scripted("b", "<succeeds/>") << RunResult::Failed
        << QStringList({ "a", "b" }) << true;
    // b's <fail> text resolves through its own {how} symbol to "short". That stops the run after
    // b, so c never runs.
    QTest::newRow("a short failure stops the run")
        << scripted("a", "<succeeds/>") + scripted("b", "<fail>{how}</fail><how>short</how>")
            + scripted("c", "<succeeds/>")
        << RunResult::StoppedShort << QStringList({ "a", "b" }) << true;
    // The default handler from the bare <component/> installs nothing and ends failed; only the
    // scripted a is recorded.
    QTest::newRow("the plain handler installs nothing")
        << "<component/>" + scripted("a", "<succeeds/>") << RunResult::Failed << QStringList { "a" }
        << true;
    // Every handler installed; the message alone fails the run's outcome.
    QTest::newRow("a failure shown by a message only")
        << scripted("a", "<succeeds/><complains/>") + scripted("b", "<succeeds/>")
        << RunResult::Installed << QStringList({ "a", "b" }) << true;
}

// The manager answers what its handlers came to; a failure one showed is
// handed on as the standing failure.
void tst_SetupManager::start()
{
    QFETCH(QString, components);

    TStpManager manager(m_dir.path());
    manager.setConfigNode(parseDescription(document(components)));
    QSignalSpy progress(&manager, &TStpManager::progressUpdate);

    QTEST(manager.start(), "result");
    QTEST(ScriptedHandler::runs(), "runs");
    // The first progress signal of a run is always (0, 0) in these rows.
    QCOMPARE(progress.value(0), QVariantList({ 0, 0 }));
    QTEST(stpFailureStands(), "failureStands");
}

void tst_SetupManager::firstPassReportsEveryEnabledHandler()
{
    TStpManager manager(m_dir.path());
    // The second component is disabled; the third has role "none" but is still enabled.
    manager.setConfigNode(parseDescription(document(QStringLiteral(
        "<component><handler>scripted</handler><start>Ok</start></component>"
        "<component><handler>scripted</handler><start>Ready</start><disabled/></component>"
        "<component><handler>scripted</handler><start>Ok</start><role>none</role></component>"))));
    QSignalSpy states(&manager, &TStpManager::stateChange);

    QCOMPARE(manager.start(), RunResult::NothingToDo);
    // The first pass reports a state for each enabled handler only, so the disabled second handler
    // is skipped.
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(0).at(0).value<STP::eStatus>(), STP::eStatusOk);
    QCOMPARE(states.at(0).at(1).value<TStpHandler *>(), manager.handlerAt(0));
    QCOMPARE(states.at(1).at(1).value<TStpHandler *>(), manager.handlerAt(2));
}

void tst_SetupManager::plainHandlerEndsFailed()
{
    TStpManager manager(m_dir.path());
    manager.setConfigNode(parseDescription(document(QStringLiteral("<component/>"))));
    TStpHandler *handler = manager.handlerAt(0);
    QSignalSpy states(&manager, &TStpManager::stateChange);

    QCOMPARE(manager.start(), RunResult::Failed);
    QCOMPARE(handler->status(), STP::eStatusFailed);
    // Traced: the first-pass report, then Installing, then Failed, which makes three state
    // changes.
    QCOMPARE(states.count(), 3);
    QCOMPARE(states.at(1).at(0).value<STP::eStatus>(), STP::eStatusInstalling);
    QCOMPARE(states.at(2).at(0).value<STP::eStatus>(), STP::eStatusFailed);
}

void tst_SetupManager::relaysOnlyWhileHandlerRuns()
{
    TStpManager manager(m_dir.path());
    manager.setConfigNode(parseDescription(document(
        QStringLiteral("<component><handler>scripted</handler><chatty/><succeeds/></component>"))));
    TStpHandler *handler = manager.handlerAt(0);
    QSignalSpy progress(&manager, &TStpManager::progressUpdate);
    QSignalSpy messages(&manager, &TStpManager::progressMessage);
    QSignalSpy cancel(&manager, &TStpManager::enableCancel);
    QSignalSpy background(&manager, &TStpManager::sigBackground);
    QSignalSpy exceptions(&manager, &TStpManager::exceptionMessage);
    QSignalSpy states(&manager, &TStpManager::stateChange);

    QCOMPARE(manager.start(), RunResult::Installed);
    // Traced: the reset (0, 0) plus the handler's own (1, 2) make two progress signals.
    QCOMPARE(progress.count(), 2);
    QCOMPARE(progress.at(1), QVariantList({ 1, 2 }));
    QCOMPARE(messages.count(), 1);
    // Cancelling is turned off while the handler runs and turned back on afterwards, so the test
    // expects false and then true.
    QCOMPARE(cancel.count(), 2);
    QCOMPARE(cancel.at(0).at(0).toBool(), false);
    QCOMPARE(cancel.at(1).at(0).toBool(), true);
    QCOMPARE(background.count(), 1);
    QCOMPARE(exceptions.count(), 1);
    QCOMPARE(exceptions.at(0).at(0).value<STP::eMessageType>(), STP::eMessageTypeWarning);
    QCOMPARE(handler->lastMessage(), QStringLiteral("careful"));
    QCOMPARE(states.count(), 3);
    QCOMPARE(states.at(2).at(0).value<STP::eStatus>(), STP::eStatusOk);

    // After start() returns, signals the handler emits must no longer reach the manager's spies,
    // so every count below stays as it was.
    emit handler->progressUpdate(5, 5);
    emit handler->progressMessage(QStringLiteral("late"));
    emit handler->enableCancel(true);
    emit handler->background(true);
    emit handler->exceptionMessage(STP::eMessageTypeError, handler);
    emit handler->stateChange(STP::eStatusFailed, handler);
    QCOMPARE(progress.count(), 2);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(cancel.count(), 2);
    QCOMPARE(background.count(), 1);
    QCOMPARE(exceptions.count(), 1);
    QCOMPARE(states.count(), 3);
}

void tst_SetupManager::nestedCallsRefusedWhileRunning()
{
    const QString path = m_dir.filePath(QStringLiteral("meddling.xml"));
    writeFile(path,
        document(QStringLiteral("<component name='a'><handler>scripted</handler><meddles/>"
                                "<succeeds/></component>")));
    LogCapture log;
    TStpManager manager(m_dir.path());
    manager.setConfigPath(path);
    QPointer<TStpHandler> handler = manager.handlerAt(0);

    QCOMPARE(manager.start(), RunResult::Installed);
    QVERIFY(ScriptedHandler::nestedResult().has_value());
    // The refused nested start answers Failed, while the outer run still installs.
    QCOMPARE(*ScriptedHandler::nestedResult(), RunResult::Failed);
    QCOMPARE(ScriptedHandler::runs(), QStringList { "a" });
    QVERIFY(!handler.isNull());
    // The refused setConfigPath and rebuildHandlerList left the running handler and its list
    // untouched.
    QCOMPARE(manager.handlerAt(0), handler.data());
    QVERIFY(manager.isConfigured());
    const QString text = log.text();
    QVERIFY(text.contains(QStringLiteral("start refused")));
    QVERIFY(text.contains(QStringLiteral("setConfigPath refused")));
    QVERIFY(text.contains(QStringLiteral("rebuildHandlerList refused")));

    // Once the run is over the manager takes new work again.
    manager.rebuildHandlerList();
    // After the run, rebuilding deletes the old handler and builds a new one from the same
    // description.
    QVERIFY(handler.isNull());
    QCOMPARE(manager.handlerCount(), 1);
}

void tst_SetupManager::noHandlerStartsOnceStopped_data()
{
    QTest::addColumn<QString>("how");
    // failedBefore puts a failing component f ahead of a; last leaves out b, which follows a.
    QTest::addColumn<bool>("failedBefore");
    QTest::addColumn<bool>("last");
    QTest::addColumn<RunResult>("result");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("failureStands");

    QTest::newRow("the program is asked to quit")
        << "<quits/>" << false << false << RunResult::Cancelled
        << "ERROR TStpManager: the application quits; no further handler starts" << false;
    QTest::newRow("the run is cancelled")
        << "<cancels/>" << false << false << RunResult::Cancelled
        << "TStpManager: cancelled, no further handler starts" << false;
    QTest::newRow("asked to quit after a failure")
        << "<quits/>" << true << false << RunResult::Failed
        << "ERROR TStpManager: the application quits; no further handler starts" << true;
    QTest::newRow("cancelled after a failure")
        << "<cancels/>" << true << false << RunResult::Failed
        << "TStpManager: cancelled, no further handler starts" << true;
    QTest::newRow("a failure shown by a message only, then cancelled")
        << "<complains/><cancels/>" << false << false << RunResult::Cancelled
        << "TStpManager: cancelled, no further handler starts" << true;
    QTest::newRow("asked to quit during the last handler")
        << "<quits/>" << false << true << RunResult::Installed << QString() << false;
    QTest::newRow("cancelled during the last handler")
        << "<cancels/>" << false << true << RunResult::Installed << QString() << false;
}

// The handler that stops the run ends as it would; the ones after it never
// start. A run stopped so is cancelled, unless a handler failed before: that
// failure stays the run's answer. A failure only shown stands, for the
// outcome to judge. A stop while the last handler runs leaves nothing out:
// the run installed.
void tst_SetupManager::noHandlerStartsOnceStopped()
{
    QFETCH(QString, how);
    QFETCH(bool, failedBefore);
    QFETCH(bool, last);
    const QString failing
        = QStringLiteral("<component name='f'><handler>scripted</handler></component>");
    const QString next
        = QStringLiteral("<component name='b'><handler>scripted</handler><succeeds/></component>");
    TStpManager manager(m_dir.path());
    manager.setConfigNode(parseDescription(document((failedBefore ? failing : QString())
        + QStringLiteral("<component name='a'><handler>scripted</handler><succeeds/>%1"
                         "</component>")
              .arg(how)
        + (last ? QString() : next))));
    // Index of component a: one when f precedes it, zero otherwise.
    const int first = failedBefore ? 1 : 0;
    LogCapture log;

    QTEST(manager.start(), "result");
    QCOMPARE(
        ScriptedHandler::runs(), failedBefore ? QStringList({ "f", "a" }) : QStringList { "a" });
    QCOMPARE(manager.handlerAt(first)->status(), STP::eStatusOk);
    if (!last)
        QCOMPARE(manager.handlerAt(first + 1)->status(), STP::eStatusUnchecked);
    QCOMPARE(manager.isCancelled(), how.contains(QLatin1String("cancels")));
    // With no matching line, value(0) gives a null string, which matches the rows that expect no
    // log line.
    QTEST(log.lines().filter(QStringLiteral("no further handler")).value(0), "logged");
    QTEST(stpFailureStands(), "failureStands");
}

void tst_SetupManager::runFlags()
{
    TStpManager manager(m_dir.path());
    QSignalSpy background(&manager, &TStpManager::sigBackground);
    // From these three calls the test expects a single signal, carrying false.
    manager.background(true);
    manager.background(false);
    manager.background(false);
    QCOMPARE(background.count(), 1);
    QCOMPARE(background.at(0).at(0).toBool(), false);

    QVERIFY(!manager.needReboot());
    // invokeMethod by name succeeds only for slots or invokable methods, which checks that
    // setNeedReboot and cancel are exposed that way.
    QVERIFY(QMetaObject::invokeMethod(&manager, "setNeedReboot"));
    QVERIFY(manager.needReboot());
    QVERIFY(!manager.isCancelled());
    QVERIFY(QMetaObject::invokeMethod(&manager, "cancel"));
    QVERIFY(manager.isCancelled());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_SetupManager)
#include "tst_setupmanager.moc"
