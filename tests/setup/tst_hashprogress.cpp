/*
 * Feeds the same rpm output to TStpHashProgress cut in different ways and expects the same final
 * done, total and barSeen each time. After each feed that answers true, done must have grown and
 * must not exceed total. The rows are a captured rpm install and small streams that mark where a
 * run of hash marks begins to count as a bar.
 */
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
        // A cut falls wherever the bytes switch between marks and other bytes: "ab##c" gives "ab",
        // "##" and "c".
        const bool change = !chunk.isEmpty() && (chunk.back() == '#') != (byte == '#');
        // A chunk of 21 marks followed by another mark is closed, so a 40-mark bar arrives as 21
        // and then 19 marks.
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
        // split drops the newlines, so they go back on every line but the last and the chunks
        // still join to the stream; a trailing newline leaves an empty last chunk.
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
    // ByByte leaves the switch to reach here, so each byte becomes its own chunk.
    QList<QByteArray> bytes;
    for (const char byte : stream)
        bytes.append(QByteArray(1, byte));
    return bytes;
}

void addRows(const char *name, const QByteArray &stream, int done, int total, bool barSeen,
    std::initializer_list<Split> ways)
{
    // Indexed by the Split value, so the order must match the enum.
    static const char *const wayNames[]
        = { "whole", "by line", "marks apart", "marks 21/19", "byte by byte" };
    for (const Split way : ways) {
        QTest::addRow("%s, %s", name, wayNames[int(way)])
            << stream << int(way) << done << total << barSeen;
    }
}

QByteArray marks(int count)
{
    return QByteArray(count, '#');
}

} // namespace

void tst_HashProgress::sameProgressHoweverSplit_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("split");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("barSeen");

    QFile captured(QStringLiteral(ULK_TEST_DATA_DIR "/rpm-install-one-package.stdout"));
    QVERIFY(captured.open(QIODevice::ReadOnly));
    // Verifying, Preparing and the package: the first bar sets the total,
    // the two after it fill it twice over.
    addRows("rpm installing one package", captured.readAll(), 40, 40, true,
        { Split::Whole, Split::ByLine, Split::MarksApart, Split::MarksInTwo, Split::ByByte });

    const std::initializer_list<Split> someWays
        = { Split::Whole, Split::MarksApart, Split::ByByte };
    // The rows expect that 29 marks leave the starting 0 of 100 and no bar, while 30 marks ended
    // by a newline set a total of 30 that the next 10 marks fill to 10.
    addRows("29 marks are no bar", marks(29) + "\n" + marks(10), 0, 100, false, someWays);
    addRows("30 marks are a bar", marks(30) + "\n" + marks(10), 10, 30, true, someWays);
    addRows("label before the bar", "Preparing...   " + marks(40) + "\n" + marks(5), 5, 40, true,
        someWays);
    // Marks followed by other text on their line, or not yet ended by a newline, are expected to
    // count as no bar.
    addRows("marks that do not end the line", marks(40) + " done\n" + marks(5), 0, 100, false,
        someWays);
    addRows("a bar not yet ended", marks(40), 0, 100, false, someWays);
}

void tst_HashProgress::sameProgressHoweverSplit()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, split);

    TStpHashProgress progress;
    int lastDone = 0;
    for (const QByteArray &chunk : ::split(stream, Split(split))) {
        // Only feeds that answer true are checked, so a chunk that changes nothing may come
        // between them.
        if (!progress.feed(chunk))
            continue;
        QVERIFY(progress.done() > lastDone);
        QVERIFY(progress.done() <= progress.total());
        lastDone = progress.done();
    }
    QTEST(progress.done(), "done");
    QTEST(progress.total(), "total");
    QTEST(progress.barSeen(), "barSeen");
}

QTEST_APPLESS_MAIN(tst_HashProgress)
#include "tst_hashprogress.moc"
