#include "stphashprogress.h"

#include <QFile>
#include <QTest>

class tst_HashProgress : public QObject
{
    Q_OBJECT

private slots:
    void sameProgressHoweverSplit_data();
    void sameProgressHoweverSplit();
};

namespace {

enum class Split { Whole, ByLine, MarksApart, MarksInTwo, ByByte };

// Cuts before every change between hash marks and other bytes; MarksInTwo
// also cuts each run of marks after 21, the way rpm writes its package bar.
QList<QByteArray> cutAtMarks(const QByteArray &stream, bool marksInTwo)
{
    QList<QByteArray> chunks;
    QByteArray chunk;
    for (const char byte : stream) {
        const bool change = !chunk.isEmpty() && (chunk.back() == '#') != (byte == '#');
        if (change || (marksInTwo && byte == '#' && chunk.size() == 21)) {
            chunks.append(chunk);
            chunk.clear();
        }
        chunk.append(byte);
    }
    if (!chunk.isEmpty())
        chunks.append(chunk);
    return chunks;
}

QList<QByteArray> split(const QByteArray &stream, Split how)
{
    switch (how) {
    case Split::Whole:
        return { stream };
    case Split::ByLine: {
        QList<QByteArray> lines = stream.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            lines[i].append('\n');
        return lines;
    }
    case Split::MarksApart:
        return cutAtMarks(stream, false);
    case Split::MarksInTwo:
        return cutAtMarks(stream, true);
    case Split::ByByte:
        break;
    }
    QList<QByteArray> bytes;
    for (const char byte : stream)
        bytes.append(QByteArray(1, byte));
    return bytes;
}

// Rising names the lines (counted from 0) whose marks may move done.
void addRows(const char *name, const QByteArray &stream, int done, int total, bool barSeen,
    const QList<int> &rising, std::initializer_list<Split> ways)
{
    static const char *const wayNames[]
        = { "whole", "by line", "marks apart", "marks 21/19", "byte by byte" };
    for (const Split way : ways) {
        QTest::addRow("%s, %s", name, wayNames[int(way)])
            << stream << int(way) << done << total << barSeen << rising;
    }
}

QByteArray captured(const char *name)
{
    QFile file(QStringLiteral(ULK_TEST_DATA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the chunk holds a mark of one of the lines named; the chunk
// begins at the offset given in the stream.
bool marksOnLines(
    const QByteArray &stream, qsizetype offset, qsizetype length, const QList<int> &lines)
{
    const int firstLine = int(stream.left(offset).count('\n'));
    int line = firstLine;
    for (qsizetype i = offset; i < offset + length; ++i) {
        if (stream.at(i) == '#' && lines.contains(line))
            return true;
        if (stream.at(i) == '\n')
            ++line;
    }
    return false;
}

QByteArray marks(int count)
{
    return QByteArray(count, '#');
}

// A line's text before its marks, as rpm pads it.
QByteArray label(const char *text)
{
    return QByteArray(text).leftJustified(38, ' ');
}

} // namespace

void tst_HashProgress::sameProgressHoweverSplit_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("barSeen");
    QTest::addColumn<QList<int>>("rising");

    const std::initializer_list<Split> everyWay
        = { Split::Whole, Split::ByLine, Split::MarksApart, Split::MarksInTwo, Split::ByByte };
    // rpm 4.18: Verifying sets the total, Preparing installs nothing, and
    // only the package bars fill it (two of them fill it twice over).
    const QByteArray one = captured("rpm-install-one-package.stdout");
    QVERIFY(!one.isEmpty());
    addRows("rpm installing one package", one, 40, 40, true, { 3 }, everyWay);
    const QByteArray two = captured("rpm-install-two-packages.stdout");
    QVERIFY(!two.isEmpty());
    addRows("rpm installing two packages", two, 40, 40, true, { 3, 4 }, everyWay);

    const std::initializer_list<Split> someWays
        = { Split::Whole, Split::MarksApart, Split::ByByte };
    addRows("a package half installed",
        "Verifying...  " + marks(40) + "\nPreparing...  " + marks(40) + "\npkg-1  " + marks(20), 20,
        40, true, { 2 }, someWays);
    addRows("29 marks are no bar", marks(29) + "\n" + marks(10), 0, 100, false, {}, someWays);
    addRows("30 marks are a bar", marks(30) + "\n" + marks(10), 10, 30, true, { 1 }, someWays);
    addRows("label before the bar", "Preparing...   " + marks(40) + "\n" + marks(5), 5, 40, true,
        { 1 }, someWays);
    addRows("marks that do not end the line", marks(40) + " done\n" + marks(5), 0, 100, false, {},
        someWays);
    addRows("a bar not yet ended", marks(40), 0, 100, false, {}, someWays);

    // A translated rpm: its checks speak German, its packages are named as
    // ever, numbered when it writes to a terminal.
    const QByteArray german = label("Überprüfe...") + marks(40) + "\n" + label("Vorbereiten...")
        + marks(40) + "\nAktualisierung / Installation...\n";
    addRows("German rpm", german + label("tinypkg-1.0-1") + marks(40) + "\n", 40, 40, true, { 3 },
        everyWay);
    addRows("German rpm, numbered", german + label("   1:tinypkg-1.0-1") + marks(20), 20, 40, true,
        { 3 }, someWays);
    addRows("German rpm, two packages",
        german + label("tinya-1.0-1") + marks(40) + "\n" + label("tinyb-2-3.el9") + marks(10), 40,
        40, true, { 3, 4 }, someWays);
    // A check of several words with a hyphen in one of them is no package.
    addRows("a check line with a hyphen",
        label("Verifying...") + marks(40) + "\n" + label("Pre-install checks\xe2\x80\xa6")
            + marks(40) + "\n" + label("tinypkg-1.0-1") + marks(10),
        10, 40, true, { 2 }, someWays);
}

void tst_HashProgress::sameProgressHoweverSplit()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, split);
    QFETCH(QList<int>, rising);

    TStpHashProgress progress;
    int lastDone = 0;
    qsizetype offset = 0;
    for (const QByteArray &chunk : ::split(stream, Split(split))) {
        const bool moved = progress.feed(chunk);
        QCOMPARE(moved, progress.done() != lastDone);
        if (moved) {
            QVERIFY(progress.done() > lastDone);
            QVERIFY(progress.done() <= progress.total());
            QVERIFY2(marksOnLines(stream, offset, chunk.size(), rising),
                qPrintable(
                    QStringLiteral("done rose to %1 at byte %2").arg(progress.done()).arg(offset)));
        }
        lastDone = progress.done();
        offset += chunk.size();
    }
    QTEST(progress.done(), "done");
    QTEST(progress.total(), "total");
    QTEST(progress.barSeen(), "barSeen");
}

QTEST_APPLESS_MAIN(tst_HashProgress)
#include "tst_hashprogress.moc"
