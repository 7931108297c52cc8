/*
 * Checks how the branding tag is chosen and used. ulkBrandingTag takes the 'brand' global string
 * when it is set; otherwise a tag stored for the cached application directory, or one matched from
 * that directory's path or from the names of the entries in it, and a tag found from the path or
 * the entries is stored under the directory's key. ulkLoadBrandedPixmap then prefers the
 * tag-prefixed picture from a registered collection. init and cleanup clear the brand, the
 * computed tag, the cached application directory and the stored keys around each test, and each
 * test gets a fresh temporary tree.
 */
#include "currentdirectoryguard.h"
#include "logcapture.h"
#include "privatesettings.h"
#include "ulkbranding.h"
#include "ulkglobal.h"
#include "ulkpictureregistry.h"
#include "ulksettings.h"
#include "ulksystemhelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

class tst_Branding : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void brandParameterWins();
    void tagFromPath_data();
    void tagFromPath();
    void tagRememberedForDirectory();
    void persistentKeyForm();
    void tagFromPeers_data();
    void tagFromPeers();
    void triesAgainUntilFound();
    void noApplicationDirectory();
    void brandedPixmap_data();
    void brandedPixmap();

private:
    QString makeDirectory(const QString &relative) const;
    void useTag(const QString &tag);

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_savedAppPath;
};

namespace {

const QString TestCollection = QStringLiteral("tst_branding");
const QString KeyPrefix = QStringLiteral("/ckvw/global/BrandingSuffix/");

// Key of a directory's stored tag: /home/u/x gives the prefix followed by !{BS}home!{BS}u!{BS}x,
// the form persistentKeyForm writes by hand.
QString storedKey(const QString &directory)
{
    return KeyPrefix + QString(directory).replace(QLatin1Char('/'), QStringLiteral("!{BS}"));
}

// Every stored tag, whatever directory it is kept for; the tests use it to check that either
// nothing or exactly one tag was written.
QStringList storedTags()
{
    const auto settings = ulkOpenSettings();
    settings->beginGroup(KeyPrefix);
    QStringList tags;
    for (const QString &key : settings->childKeys())
        tags.append(settings->value(key).toString());
    return tags;
}

QStringList linesStarting(const QStringList &lines, const QString &start)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.startsWith(start))
            found.append(line);
    }
    return found;
}

// Creates the file, or empties it if it exists; only whether the open succeeded is reported.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

QString tst_Branding::makeDirectory(const QString &relative) const
{
    const QString path = m_root->filePath(relative);
    return QDir().mkpath(path) ? path : QString();
}

// Sets the run's brand parameter and drops the tag computed so far, so that the next
// ulkBrandingTag call decides afresh.
void tst_Branding::useTag(const QString &tag)
{
    ulkSetGlobalString(QStringLiteral("brand"), tag, false);
    ulkResetBrandingTag();
}

void tst_Branding::init()
{
    // A new tree for each test keeps the files planted for one peer row out of the next.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The cached application directory is process-wide: it is saved here and restored in cleanup,
    // and it is cleared so that only a test that sets one has one.
    m_savedAppPath = ulkCachedAppPath();
    ulkSetCachedAppPath(QString());
    ulkSetGlobalString(QStringLiteral("brand"), QString(), false);
    ulkResetBrandingTag();
}

void tst_Branding::cleanup()
{
    ulkPictureRegistry().removeCollection(TestCollection);
    ulkSetGlobalString(QStringLiteral("brand"), QString(), false);
    ulkResetBrandingTag();
    ulkSetCachedAppPath(m_savedAppPath);
    // Deletes every stored tag, so a tag written by one test cannot be read back in another.
    ulkOpenSettings()->remove(QStringLiteral("/ckvw"));
    m_root.reset();
}

void tst_Branding::brandParameterWins()
{
    // The path alone would give tqa; the parameter hyl must win, with no lookup logged and nothing
    // stored.
    const QString directory = makeDirectory(QStringLiteral("taquarel/bin"));
    ulkSetCachedAppPath(directory);
    useTag(QStringLiteral("hyl"));
    LogCapture log;

    QCOMPARE(ulkBrandingTag(), QStringLiteral("hyl"));
    QVERIFY(log.lines().isEmpty());
    QVERIFY(storedTags().isEmpty());
}

void tst_Branding::tagFromPath_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("pattern");

    QTest::newRow("first row") << "taquarel/bin"
                               << "tqa"
                               << "\\/taquarel.*\\/";
    // The match ignores case: the directory begins with 'Hylodex' and still gives hyl.
    QTest::newRow("word begins the directory name") << "Hylodex Suite 2/bin"
                                                    << "hyl"
                                                    << "\\/hylodex.*\\/";
    QTest::newRow("slash further on") << "opt/hylmarin/x/y"
                                      << "hyl"
                                      << "\\/hylmarin.*\\/";
    QTest::newRow("last row") << "taqsuite/bin"
                              << "tqa"
                              << "\\/taqsuite.*\\/";
    // The outer orvetta directory does not decide; hylodex, deeper in the path, gives hyl.
    QTest::newRow("earlier row wins") << "orvetta/hylodex/bin"
                                      << "hyl"
                                      << "\\/hylodex.*\\/";
    // The pattern needs a slash right before the word, so xtaquarel matches nothing.
    QTest::newRow("word inside a name") << "xtaquarel/bin"
                                        << ""
                                        << "";
    // The pattern also needs a slash somewhere after the word, so a path that ends in taquarel
    // matches nothing.
    QTest::newRow("word ends the path") << "opt/taquarel"
                                        << ""
                                        << "";
}

void tst_Branding::tagFromPath()
{
    QFETCH(QString, relative);
    QFETCH(QString, tag);
    QFETCH(QString, pattern);
    const QString directory = makeDirectory(relative);
    ulkSetCachedAppPath(directory);
    LogCapture log;

    QCOMPARE(ulkBrandingTag(), tag);

    const QStringList found
        = linesStarting(log.lines(), QStringLiteral("Determined branding tag from path"));
    if (tag.isEmpty()) {
        QVERIFY(found.isEmpty());
        QVERIFY(storedTags().isEmpty());
        return;
    }
    // The log doubles the pattern's backslashes.
    const QString logged = QString(pattern).replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    QCOMPARE(found,
        QStringList(QStringLiteral("Determined branding tag from path: %1 = %2").arg(tag, logged)));
    // A path match is stored under the directory's key and also becomes the run's brand value.
    QCOMPARE(ulkOpenSettings()->value(storedKey(directory)).toString(), tag);
    QCOMPARE(ulkGlobalString(QStringLiteral("brand")), tag);
}

void tst_Branding::tagRememberedForDirectory()
{
    const QString directory = makeDirectory(QStringLiteral("quaventis/bin"));
    ulkSetCachedAppPath(directory);
    QCOMPARE(ulkBrandingTag(), QStringLiteral("tqa"));

    // The next run from the same directory.
    useTag(QString());
    LogCapture log;
    QCOMPARE(ulkBrandingTag(), QStringLiteral("tqa"));

    // The log names the key without its /ckvw/global/ prefix.
    const QString key = storedKey(directory).mid(QStringLiteral("/ckvw/global/").size());
    QCOMPARE(log.lines(),
        QStringList(QStringLiteral("reading persistent branding tag for key %1 = tqa").arg(key)));
}

void tst_Branding::persistentKeyForm()
{
    // Written by hand to pin down the stored key's form. /home/u/x does not exist, yet the stored
    // tag is still returned, and it is the only line logged.
    ulkOpenSettings()->setValue(
        QStringLiteral("/ckvw/global/BrandingSuffix/!{BS}home!{BS}u!{BS}x"), QStringLiteral("hyl"));
    ulkSetCachedAppPath(QStringLiteral("/home/u/x"));
    LogCapture log;

    QCOMPARE(ulkBrandingTag(), QStringLiteral("hyl"));
    QCOMPARE(log.lines(),
        QStringList(QStringLiteral(
            "reading persistent branding tag for key BrandingSuffix/!{BS}home!{BS}u!{BS}x = hyl")));
}

void tst_Branding::tagFromPeers_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("tag");

    QTest::newRow("first row") << QStringList { "Orvetta-Setup.bin" } << "tqa";
    QTest::newRow("second row") << QStringList { "readme", "hylodex.cfg" } << "hyl";
    // Both entries match a row, and tqa is expected whatever the order of the listing.
    QTest::newRow("first row wins") << QStringList { "hylodex", "plenquar" } << "tqa";
    // A directory matches like a file; the trailing slash makes tagFromPeers create a directory
    // instead of a file.
    QTest::newRow("folder counts") << QStringList { "tessquor/" } << "tqa";
    QTest::newRow("nothing known") << QStringList { "readme", "setup.xml" } << "";
}

void tst_Branding::tagFromPeers()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, tag);
    const QString directory = makeDirectory(QStringLiteral("app"));
    for (const QString &entry : entries) {
        const QString path = QDir(directory).filePath(entry);
        QVERIFY(entry.endsWith(QLatin1Char('/')) ? QDir().mkpath(path) : touch(path));
    }
    ulkSetCachedAppPath(directory);
    LogCapture log;

    QCOMPARE(ulkBrandingTag(), tag);

    const QStringList found
        = linesStarting(log.lines(), QStringLiteral("Determined branding tag from peers: "));
    // A found tag is logged once and stored once; when nothing matches, both stay empty.
    QCOMPARE(found.size(), tag.isEmpty() ? 0 : 1);
    QCOMPARE(storedTags(), tag.isEmpty() ? QStringList() : QStringList(tag));
}

void tst_Branding::triesAgainUntilFound()
{
    const QString directory = makeDirectory(QStringLiteral("app"));
    ulkSetCachedAppPath(directory);
    // Nothing matches yet, and the empty answer is not kept, so the next call looks again.
    QCOMPARE(ulkBrandingTag(), QString());

    QVERIFY(touch(QDir(directory).filePath(QStringLiteral("hylodex"))));
    QCOMPARE(ulkBrandingTag(), QStringLiteral("hyl"));

    // Found once, the tag stays for the run.
    QVERIFY(QFile::remove(QDir(directory).filePath(QStringLiteral("hylodex"))));
    QCOMPARE(ulkBrandingTag(), QStringLiteral("hyl"));
}

void tst_Branding::noApplicationDirectory()
{
    const CurrentDirectoryGuard workingDirectory;
    // Only the working directory holds a matching name; with no cached application directory, the
    // empty tag and the empty log show that it is not consulted.
    QVERIFY(QDir::setCurrent(makeDirectory(QStringLiteral("work"))));
    QVERIFY(touch(QStringLiteral("taquarel")));
    LogCapture log;

    QCOMPARE(ulkBrandingTag(), QString());
    QVERIFY(log.lines().isEmpty());
    QVERIFY(storedTags().isEmpty());
}

void tst_Branding::brandedPixmap_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // the picture given, empty for none
    QTest::addColumn<QString>("logged");

    const QString plain = QStringLiteral("defsidebar.png");
    const QString branded = QStringLiteral("tqa_defsidebar.png");
    QTest::newRow("variant there") << "tqa" << QStringList { plain, branded } << plain << branded
                                   << "Branded pixmap found: tqa_defsidebar.png";
    QTest::newRow("no variant") << "tqa" << QStringList { plain } << plain << plain
                                << "No branded pixmap found for: tqa_defsidebar.png";
    // Neither the branded name nor the plain one is in the collection, so the pixmap is null.
    QTest::newRow("neither") << "hyl" << QStringList { branded } << plain << ""
                             << "No branded pixmap found for: hyl_defsidebar.png";
    QTest::newRow("already branded") << "tqa" << QStringList { branded } << branded << branded
                                     << "Pixmap name already branded: tqa_defsidebar.png";
    // With no tag, the name counts as already branded and is loaded as given.
    QTest::newRow("no tag") << "" << QStringList { plain, branded } << plain << plain
                            << "Pixmap name already branded: defsidebar.png";
    // hylian.png begins with 'hyl' but not with the tag and an underscore, so hyl_hylian.png is
    // still looked up.
    QTest::newRow("name begins like the tag")
        << "hyl" << QStringList { "hylian.png", "hyl_hylian.png" } << "hylian.png"
        << "hyl_hylian.png"
        << "Branded pixmap found: hyl_hylian.png";
}

void tst_Branding::brandedPixmap()
{
    QFETCH(QString, tag);
    QFETCH(QStringList, pictures);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    // Each picture is as wide as its position in the list, so the size tells
    // which one was given.
    QMap<QString, QImage> images;
    for (qsizetype at = 0; at < pictures.size(); ++at)
        images.insert(pictures.at(at), QImage(int(at) + 1, 1, QImage::Format_RGB32));
    ulkPictureRegistry().installCollection(
        TestCollection, [images](const QString &asked) { return images.value(asked); });
    useTag(tag);
    LogCapture log;

    const QPixmap pixmap = ulkLoadBrandedPixmap(name);

    QCOMPARE(pixmap.isNull(), shown.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(pixmap.width(), int(pictures.indexOf(shown)) + 1);
    // Filters the log by the text before the first colon, such as 'Branded pixmap found', so
    // exactly one line of that kind may appear.
    QCOMPARE(
        linesStarting(log.lines(), logged.section(QLatin1Char(':'), 0, 0)), QStringList(logged));
}

// QApplication, because QPixmap needs a GUI application; the settings store lives in a temporary
// folder for the run.
ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_Branding, QApplication)
#include "tst_branding.moc"
