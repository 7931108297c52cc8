/*
 * Checks TUlkFileList, a list of TUlkFile records held by pointer. Built with true, it keeps
 * records ordered by compareItems: lower type first, then by path. The list made with a parent and
 * a name keeps insertion order. add refuses null, a record already present and one whose path
 * names the same file. newFile makes and adds a record, and clear empties the list so paths can be
 * added again.
 */
#include "ulkfile.h"
#include "ulkfilelist.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <vector>

class tst_FileList : public QObject
{
    Q_OBJECT

private slots:
    void sortedInsertion_data();
    void sortedInsertion();
    void unsortedKeepsOrder();
    void samePathRefused();
    void newFileRecords();
    void clearForgetsPaths();
    void distinctRecordsNeverEqual();
};

namespace {

// Paths in iteration order, for comparing the list's order with a QStringList.
QStringList pathsOf(const TUlkFileList &list)
{
    QStringList paths;
    for (const TUlkFile *record : list)
        paths.append(record->path());
    return paths;
}

} // namespace

void tst_FileList::sortedInsertion_data()
{
    QTest::addColumn<QStringList>("insertionOrder");

    QTest::newRow("as listed") << QStringList { "/d/b.sh", "/d/a.sh", "/d/a", "/d/z" };
    QTest::newRow("sorted") << QStringList { "/d/z", "/d/a", "/d/a.sh", "/d/b.sh" };
    QTest::newRow("shortest first") << QStringList { "/d/a", "/d/b.sh", "/d/z", "/d/a.sh" };
    QTest::newRow("type code last") << QStringList { "/d/a.sh", "/d/b.sh", "/d/a", "/d/z" };
}

void tst_FileList::sortedInsertion()
{
    QFETCH(QStringList, insertionOrder);

    // records is declared before list, so the records are destroyed only after the list that
    // points at them.
    std::vector<std::unique_ptr<TUlkFile>> records;
    TUlkFileList list(true);
    for (const QString &path : insertionOrder) {
        // /d/z gets type 5 and the rest 1000, so every insertion order must put /d/z first and
        // sort the others by path.
        const int type = path == QLatin1String("/d/z") ? 5 : 1000;
        records.push_back(std::make_unique<TUlkFile>(path, type, true));
        QVERIFY(list.add(records.back().get()));
    }

    const QStringList expected { "/d/z", "/d/a", "/d/a.sh", "/d/b.sh" };
    QCOMPARE(pathsOf(list), expected);
}

void tst_FileList::unsortedKeepsOrder()
{
    TUlkFile b(QStringLiteral("/d/b"), 1000, true);
    TUlkFile a(QStringLiteral("/d/a"), 5, true);
    QObject parent;
    TUlkFileList list(&parent, QStringLiteral("files"));
    QCOMPARE(list.objectName(), QStringLiteral("files"));
    QVERIFY(list.add(&b));
    QVERIFY(list.add(&a));
    // The type-5 record stays second because this list keeps the order of add calls.
    QCOMPARE(pathsOf(list), (QStringList { "/d/b", "/d/a" }));
    QCOMPARE(list.count(), 2);
    QCOMPARE(list.at(1), &a);
    // An index past the end gives nullptr.
    QCOMPARE(list.at(2), nullptr);
}

void tst_FileList::samePathRefused()
{
    TUlkFile relative(QStringLiteral("tool.sh"), 1000, true);
    // A relative path and its absolute form against the current directory count as one path, so
    // the second add is refused.
    TUlkFile absolute(QDir::current().absoluteFilePath(QStringLiteral("tool.sh")), 1000, true);
    TUlkFileList list(true);
    QVERIFY(list.add(&relative));
    QVERIFY(!list.add(&absolute));
    QVERIFY(!list.add(&relative));
    QVERIFY(!list.add(nullptr));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.at(0), &relative);
}

void tst_FileList::newFileRecords()
{
    TUlkFileList list(false);
    std::unique_ptr<TUlkFile> record(list.newFile(QStringLiteral("/n/tool")));
    QVERIFY(record);
    QCOMPARE(record->type(), 1000);
    QVERIFY(record->isEnabled());
    QCOMPARE(list.at(0), record.get());
    // The refused record is deleted again; the leak checker sees it if not.
    QCOMPARE(list.newFile(QStringLiteral("/n/./tool")), nullptr);
    // The "/n/./tool" refusal leaves count at 1: unlike ulkSamePath, the list treats the "." form
    // as the path it already holds.
    QCOMPARE(list.count(), 1);
}

void tst_FileList::clearForgetsPaths()
{
    TUlkFile record(QStringLiteral("/c/tool"), 1000, true);
    TUlkFileList list(false);
    QVERIFY(list.add(&record));
    list.clear();
    QVERIFY(list.isEmpty());
    // clear drops the remembered paths too, so the same record is accepted again.
    QVERIFY(list.add(&record));
    QCOMPARE(list.count(), 1);
}

void tst_FileList::distinctRecordsNeverEqual()
{
    const TUlkFile a(QStringLiteral("/e/tool"), 1000, true);
    const TUlkFile b(QStringLiteral("/e/tool"), 1000, true);
    const TUlkFile low(QStringLiteral("/e/zzz"), 4, true);
    const TUlkFileList list(true);
    QCOMPARE(list.compareItems(&a, &a), 0);
    // compareItems gives 0 only for the same record. Two distinct records with equal path and type
    // give -1 either way round, and different types give their difference: 4 - 1000 = -996.
    QCOMPARE(list.compareItems(&a, &b), -1);
    QCOMPARE(list.compareItems(&b, &a), -1);
    QCOMPARE(list.compareItems(&low, &a), -996);
    QCOMPARE(list.compareItems(&a, &low), 996);
}

QTEST_GUILESS_MAIN(tst_FileList)
#include "tst_filelist.moc"
