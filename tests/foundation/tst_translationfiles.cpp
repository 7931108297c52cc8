/*
 * Tests how compiled translation files are found and installed: ulkLoadAllTranslations takes every
 * file for a locale from "<dir>/l10n", and ulkLoadTranslation takes the file for one library. Each
 * test stages fixtures into a temporary directory with stage, calls a loader, and then checks
 * three things: the translators under the application object, the texts that fixtureText returns,
 * and the lines that LogCapture records. cleanup deletes every installed translator after each
 * test, so counts never include translators from an earlier test. The last test needs root. It
 * checks that a file owned by another user, or writable by others, is refused unless its directory
 * was registered as private.
 */
#include "logcapture.h"
#include "rootonly.h"
#include "ulktranslate.h"
#include "ulktranslationfiles.h"
#include "ulktrustedread.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

#include <unistd.h>

namespace {

// Puts compiled fixtures into "<dir>/l10n" under the names given (a null
// source writes a file that is no translation at all).
bool stage(const QTemporaryDir &dir, const QList<QPair<QString, QString>> &files)
{
    const QString l10n = dir.filePath(QStringLiteral("l10n"));
    if (!QDir().mkpath(l10n))
        return false;
    // Each pair is (fixture under ULK_TEST_QM_DIR, name inside l10n), so one fixture can be staged
    // under several names; QFile::copy does not overwrite, so a repeated target name makes stage
    // return false.
    for (const auto &[source, name] : files) {
        const QString target = l10n + QLatin1Char('/') + name;
        if (source.isNull()) {
            QFile garbage(target);
            if (!garbage.open(QIODevice::WriteOnly) || garbage.write("not a translation") < 0)
                return false;
        } else if (!QFile::copy(QStringLiteral(ULK_TEST_QM_DIR "/") + source, target)) {
            return false;
        }
    }
    return true;
}

// The tests count the application's direct QTranslator children as the installed translators.
QList<QTranslator *> installedTranslators()
{
    return QCoreApplication::instance()->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly);
}

// Translates in the "Fixture" context; when no installed translator has the text, the source text
// comes back unchanged, which the "Elsewhere" and "Library" checks rely on.
QString fixtureText(const char *text)
{
    return ulkTranslate(QStringLiteral("Fixture"), QString::fromUtf8(text));
}

// Changes the process's current directory for its lifetime and restores the saved path in the
// destructor, even when a check returns early.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const QString &path)
        : m_saved(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }

    ~CurrentDirectory()
    {
        QDir::setCurrent(m_saved);
    }

private:
    QString m_saved;
};

} // namespace

class tst_TranslationFiles : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void loadAllTakesLocaleFilesInNameOrder();
    void loadAllWithoutDirectory();
    void emptyDirectoryIsCurrentOne();
    void loadTranslationNames_data();
    void loadTranslationNames();
    void loadTranslationFallsBackToLanguage();
    void pathAndWildcardNamesRefused();
    void untrustedTranslationNotInstalled_data();
    void untrustedTranslationNotInstalled();
};

// Runs after every test function, so each test starts with no installed translators.
void tst_TranslationFiles::cleanup()
{
    qDeleteAll(installedTranslators());
}

void tst_TranslationFiles::loadAllTakesLocaleFilesInNameOrder()
{
    QTemporaryDir dir;
    // Besides two ja_JP files, the stage adds decoys: a de_DE file, a ".old" suffix, an upper-case
    // "JA_JP.QM", a doubled ".qm" and a file named for ja_JP that holds no translation.
    QVERIFY(stage(dir,
        { { "a.ja_JP.qm", "a.ja_JP.qm" }, { "B.ja_JP.qm", "B.ja_JP.qm" },
            { "a.de_DE.qm", "a.de_DE.qm" }, { "a.de_DE.qm", "ja_JP.qm.old" },
            { "a.de_DE.qm", "X.JA_JP.QM" }, { QString(), "bad.ja_JP.qm" },
            { "a.de_DE.qm", "bad.ja_JP.qm.qm" } }));

    const LogCapture log;
    ulkLoadAllTranslations("ja_JP", dir.path());

    // mid(1) drops the first log line. The expected order a, B, bad is not byte order, since 'B'
    // sorts before 'a' in ASCII.
    QCOMPARE(log.lines().mid(1),
        QStringList({ "   ... a.ja_JP.qm", "   ... B.ja_JP.qm",
            "   ... bad.ja_JP.qm could not be loaded." }));
    // Nothing stands in for a listed file that does not load.
    QCOMPARE(installedTranslators().size(), 2);
    // B came later, so it answers first.
    QCOMPARE(fixtureText("Shared"), QString("B (ja_JP)"));
    // B lacks "Only a", so the lookup falls through to the earlier file a.
    QCOMPARE(fixtureText("Only a"), QString("a alone"));
    QCOMPARE(fixtureText("Größe"), QString::fromUtf8("サイズ"));
    QCOMPARE(fixtureText("Elsewhere"), QString("Elsewhere"));
}

void tst_TranslationFiles::loadAllWithoutDirectory()
{
    QTemporaryDir dir;
    const LogCapture log;
    ulkLoadAllTranslations("ja_JP", dir.filePath("missing"));
    // A missing directory yields exactly one log line and installs nothing.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(installedTranslators().isEmpty());
}

void tst_TranslationFiles::emptyDirectoryIsCurrentOne()
{
    QTemporaryDir dir;
    QVERIFY(stage(dir, { { "a.ja_JP.qm", "a.ja_JP.qm" }, { "kvwui.ja_JP.qm", "kvwui.ja_JP.qm" } }));
    // With an empty directory argument, the loaders search "./l10n" under this current directory,
    // as the logged text below shows.
    const CurrentDirectory current(dir.path());

    ulkLoadAllTranslations("ja_JP", QString());
    QCOMPARE(fixtureText("Only a"), QString("a alone"));
    QVERIFY(ulkLoadTranslation("ja_JP", "kvwui", QString()));
    QCOMPARE(fixtureText("Library"), QString("kvwui (ja_JP)"));

    const LogCapture log;
    QVERIFY(!ulkLoadTranslation("de_DE", "kvwui", QString()));
    QCOMPARE(log.lines(), QStringList("**** Could not load translation:kvwui.de_DE.qm in ./l10n"));
}

void tst_TranslationFiles::loadTranslationNames_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("library file") << "libkvwui.so" << true << "kvwui.ja_JP.qm";
    QTest::newRow("base name") << "kvwui" << true << "kvwui.ja_JP.qm";
    QTest::newRow("without suffix") << "libkvwui" << true << "kvwui.ja_JP.qm";
    // Without the "lib" prefix, ".so" stays in the name, so the wanted file is kvwui.so.ja_JP.qm,
    // which is not staged.
    QTest::newRow("suffix without lib") << "kvwui.so" << false << "kvwui.so.ja_JP.qm";
}

void tst_TranslationFiles::loadTranslationNames()
{
    QFETCH(QString, library);
    QFETCH(bool, loaded);
    QFETCH(QString, fileName);

    QTemporaryDir dir;
    QVERIFY(stage(dir, { { "kvwui.ja_JP.qm", "kvwui.ja_JP.qm" } }));
    const LogCapture log;
    QCOMPARE(ulkLoadTranslation("ja_JP", library, dir.path()), loaded);

    // The success line ends in a space; the failure line names the file and the l10n directory.
    const QString line = loaded
        ? QStringLiteral("loading translation:%1 ").arg(fileName)
        : QStringLiteral("**** Could not load translation:%1 in %2/l10n").arg(fileName, dir.path());
    QCOMPARE(log.lines(), QStringList(line));
    QCOMPARE(installedTranslators().size(), loaded ? 1 : 0);
    QCOMPARE(fixtureText("Library"), QString(loaded ? "kvwui (ja_JP)" : "Library"));
}

void tst_TranslationFiles::loadTranslationFallsBackToLanguage()
{
    QTemporaryDir dir;
    QVERIFY(stage(dir, { { "kvwui.ja.qm", "kvwui.ja.qm" } }));
    // Only the language file "ja" exists, so "ja_JP" must fall back to it.
    QVERIFY(ulkLoadTranslation("ja_JP", "libkvwui.so", dir.path()));
    QCOMPARE(fixtureText("Library"), QString("kvwui (ja)"));
}

void tst_TranslationFiles::pathAndWildcardNamesRefused()
{
    QTemporaryDir dir;
    QVERIFY(stage(dir, { { "a.ja_JP.qm", "a.ja_JP.qm" }, { "a.de_DE.qm", "a.de_DE.qm" } }));
    // This copy sits beside l10n rather than inside it, so a "../" name from l10n would reach it.
    QVERIFY(QFile::copy(ULK_TEST_QM_DIR "/kvwui.ja_JP.qm", dir.filePath("kvwui.ja_JP.qm")));

    // Wildcard locales must match no file, although both a.ja_JP.qm and a.de_DE.qm are staged.
    ulkLoadAllTranslations("*", dir.path());
    ulkLoadAllTranslations("ja_[JD]?", dir.path());
    QVERIFY(!ulkLoadTranslation("ja_JP", "../kvwui", dir.path()));
    QVERIFY(!ulkLoadTranslation("../../kvwui", "kvwui", dir.path() + "/l10n"));
    QVERIFY(installedTranslators().isEmpty());
}

void tst_TranslationFiles::untrustedTranslationNotInstalled_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("inPrivateDirectory");
    QTest::addColumn<QString>("fault");

    // Expected tails of the refusal message; a null fault marks a row whose file must be
    // installed.
    const QString owner = "is owned by uid 65534, not by root";
    const QString writable = "is writable by group or others";
    QTest::newRow("another user's, all of a locale") << "kvwui.ja_JP.qm"
                                                     << "owner" << true << false << owner;
    QTest::newRow("another user's, one library") << "kvwui.ja_JP.qm"
                                                 << "owner" << false << false << owner;
    QTest::newRow("another user's stand-in for the language") << "kvwui.ja.qm"
                                                              << "owner" << false << false << owner;
    QTest::newRow("writable by others") << "kvwui.ja_JP.qm"
                                        << "mode" << false << false << writable;
    QTest::newRow("writable by others in a private directory")
        << "kvwui.ja_JP.qm"
        << "mode" << false << true << QString();
}

// Beside the program another user may put a file whose texts would decide
// what root reads and clicks.
void tst_TranslationFiles::untrustedTranslationNotInstalled()
{
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(bool, all);
    QFETCH(bool, inPrivateDirectory);
    QFETCH(QString, fault);
    ULK_REQUIRE_ROOT("the file rule applies to root only");

    QTemporaryDir dir;
    QVERIFY(stage(dir, { { file, file } }));
    const QString path = dir.filePath("l10n/" + file);
    // Hands the file to uid and gid 65534, the owner that the expected fault text names.
    if (change == "owner")
        QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    else
        QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x6666)));
    if (inPrivateDirectory)
        ulkAddPrivateDirectory(dir.path());
    // Unregisters the directory on every exit, including when it was never added.
    const auto privateDirectory = qScopeGuard([&dir] { ulkRemovePrivateDirectory(dir.path()); });

    const LogCapture log;
    all ? ulkLoadAllTranslations("ja_JP", dir.path())
        : void(ulkLoadTranslation("ja_JP", "libkvwui.so", dir.path()));

    const bool installed = fault.isNull();
    QCOMPARE(installedTranslators().size(), installed ? 1 : 0);
    QCOMPARE(fixtureText("Library") != QString("Library"), installed);
    // The file path is built from the canonical form of the temporary directory; %1 appears twice
    // in the format, so the path fills both places.
    const QString refusal = QStringLiteral("ERROR Refusing translation file %1: the file %1 %2")
                                .arg(QDir(dir.path()).canonicalPath() + "/l10n/" + file, fault);
    QCOMPARE(log.lines().contains(refusal), !installed);
}

QTEST_GUILESS_MAIN(tst_TranslationFiles)

#include "tst_translationfiles.moc"
