/*
 * Tests ulkLoadPixmap() together with the log lines it writes, captured through LogCapture. A name
 * starting with PNG: carries the picture as hex digits. Other names go to the shared picture
 * registry, where a collection installed by a test answers them. cleanup() removes that collection
 * so later tests see the registry without it. Every call first logs the name, and QTEST_MAIN is
 * used instead of the GUI-less main because QPixmap needs a GUI application.
 */
#include "logcapture.h"
#include "ulkpictureregistry.h"
#include "ulkpixmap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class tst_Pixmap : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void inlinePng_data();
    void inlinePng();
    void registeredName();
    void unknownNameShortenedInLog();
    void fileThatIsNoPicture();
    void emptyName();
};

namespace {

const QString TestCollection = QStringLiteral("tst_pixmap");

QByteArray pngBytes()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Upper and lower case in turns, broken over indented lines.
QString looselyWritten(const QByteArray &hex)
{
    QString text;
    // Splits the digits into 16-character chunks and uppercases every second chunk, so the first
    // chunk stays lower case.
    for (qsizetype at = 0; at < hex.size(); at += 16) {
        const QString chunk = QString::fromLatin1(hex.mid(at, 16));
        text += (at / 16) % 2 ? chunk.toUpper() : chunk;
        text += QStringLiteral("\n\t ");
    }
    return text;
}

} // namespace

void tst_Pixmap::cleanup()
{
    ulkPictureRegistry().removeCollection(TestCollection);
}

void tst_Pixmap::inlinePng_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loads");

    const QByteArray hex = pngBytes().toHex();
    QTest::newRow("plain") << QStringLiteral("PNG:") + QString::fromLatin1(hex) << true;
    QTest::newRow("mixed case over lines")
        << QStringLiteral("PNG:\n") + looselyWritten(hex) << true;
    // An odd count leaves one digit without a partner, which is ignored rather than failing the
    // load.
    QTest::newRow("last unpaired digit dropped")
        << QStringLiteral("PNG:") + QString::fromLatin1(hex) + QStringLiteral("7") << true;
    // Valid hex that decodes to bytes that are not a PNG.
    QTest::newRow("not a PNG file") << QStringLiteral("PNG:0123456789abcdef0123") << false;
    // A g after 40 digits makes the whole name fail.
    QTest::newRow("character other than a digit") << QStringLiteral("PNG:")
            + QString::fromLatin1(hex.left(40)) + QStringLiteral("g")
            + QString::fromLatin1(hex.mid(40)) << false;
    QTest::newRow("no digits") << QStringLiteral("PNG:") << false;
}

void tst_Pixmap::inlinePng()
{
    QFETCH(QString, name);
    QFETCH(bool, loads);
    LogCapture log;

    const QPixmap pixmap = ulkLoadPixmap(name);

    QCOMPARE(pixmap.isNull(), !loads);
    if (loads)
        QCOMPARE(pixmap.size(), QSize(3, 2));
    const QString outcome
        = loads ? QStringLiteral("Done loading PNG...") : QStringLiteral("Failed loading PNG...");
    // The name line may itself be broken over lines.
    const QStringList lines = log.lines();
    // Only the prefix of the first line and the final two lines are fixed, so the check holds
    // however many lines come between.
    QVERIFY(lines.value(0).startsWith(QStringLiteral("ulkLoadPixmap: PNG:")));
    QCOMPARE(
        lines.mid(lines.size() - 2), QStringList({ QStringLiteral("Loading PNG..."), outcome }));
}

void tst_Pixmap::registeredName()
{
    // Answers only setup.png, with a 5 by 7 image, which sets the size checked below.
    ulkPictureRegistry().installCollection(TestCollection, [](const QString &name) {
        return name == QLatin1String("setup.png") ? QImage(5, 7, QImage::Format_RGB32) : QImage();
    });
    LogCapture log;

    QCOMPARE(ulkLoadPixmap(QStringLiteral("setup.png")).size(), QSize(5, 7));
    // A name found in the registry logs just the name line.
    QCOMPARE(log.lines(), QStringList({ QStringLiteral("ulkLoadPixmap: setup.png") }));
}

void tst_Pixmap::unknownNameShortenedInLog()
{
    const QString name = QString(100, QLatin1Char('n'));
    LogCapture log;

    QVERIFY(ulkLoadPixmap(name).isNull());
    // Both lines cut the 100-character name to its first 64 characters.
    QCOMPARE(log.lines(),
        QStringList({ QStringLiteral("ulkLoadPixmap: ") + QString(64, QLatin1Char('n')),
            QStringLiteral("Could not find pixmap: ") + QString(64, QLatin1Char('n')) }));
}

void tst_Pixmap::fileThatIsNoPicture()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Starts like a PNG header, so the file is taken as a picture but cannot be decoded.
    QVERIFY(file.write("\x89PNG but nothing more") > 0);
    file.close();
    LogCapture log;

    QVERIFY(ulkLoadPixmap(path).isNull());
    // The second log line reports the null decode; the first is the name line.
    QCOMPARE(log.lines().value(1), QStringLiteral("ImageDrag decoded a null image"));
}

void tst_Pixmap::emptyName()
{
    LogCapture log;

    QVERIFY(ulkLoadPixmap(QString()).isNull());
    QVERIFY(ulkLoadPixmap(QStringLiteral("")).isNull());
    // Null and empty names each log one name line and nothing more.
    QCOMPARE(log.lines(),
        QStringList({ QStringLiteral("ulkLoadPixmap: "), QStringLiteral("ulkLoadPixmap: ") }));
}

QTEST_MAIN(tst_Pixmap)
#include "tst_pixmap.moc"
