#include "allocationcheck.h"
#include "fileops.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct StringFree
{
    void operator()(PayString *string) const
    {
        pay_str_free(string);
    }
};
using StringPtr = std::unique_ptr<PayString, StringFree>;

StringPtr utf8(const QByteArray &text)
{
    return StringPtr(pay_str_new_utf8(text.constData()));
}

QByteArray text(const PayString *string)
{
    return string && string->data ? QByteArray(string->data) : QByteArray();
}

} // namespace

class tst_FileOps : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void backslashesBecomeSlashesInTheCallersPath();
    void emptyPathOpensNothing();
    void createsChangesAndRemoves();
    void nameParts_data();
    void nameParts();
    void currentDirectory();

private:
    AllocationCheck m_allocations;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FileOps::init()
{
    m_allocations.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_FileOps::cleanup()
{
    m_dir.reset();
    m_allocations.verify();
}

void tst_FileOps::backslashesBecomeSlashesInTheCallersPath()
{
    const StringPtr path = utf8("a\\b\\c");
    QVERIFY(!pay_exists(path.get()));
    QCOMPARE(text(path.get()), QByteArray("a/b/c"));
}

void tst_FileOps::emptyPathOpensNothing()
{
    const StringPtr empty = utf8("");
    QVERIFY(!pay_open_stream(empty.get(), "r"));
    QVERIFY(!pay_open_stream(nullptr, "r"));
    QVERIFY(!pay_change_directory(empty.get()));
}

void tst_FileOps::createsChangesAndRemoves()
{
    const QByteArray base = QFile::encodeName(m_dir->path());
    const StringPtr directory = utf8(base + "\\sub");
    QCOMPARE(pay_mkdir(directory.get(), 0700), 0);
    QVERIFY(QFileInfo(m_dir->filePath("sub")).isDir());

    const StringPtr file = utf8(base + "\\sub\\f.txt");
    FILE *stream = pay_open_stream(file.get(), "w");
    QVERIFY(stream);
    fclose(stream);
    QCOMPARE(pay_chmod(file.get(), 0640), 0);
    QCOMPARE(pay_file_mode(file.get()), mode_t(S_IFREG | 0640));
    struct stat status;
    QCOMPARE(pay_stat(file.get(), &status), 0);

    QCOMPARE(pay_unlink(file.get()), 0);
    QCOMPARE(pay_file_mode(file.get()), mode_t(0));
    QCOMPARE(pay_rmdir(directory.get()), 0);
    QVERIFY(!pay_exists(directory.get()));
}

void tst_FileOps::nameParts_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("baseName");
    QTest::addColumn<QByteArray>("dirName");
    QTest::addColumn<QByteArray>("extension");

    QTest::newRow("nested") << QByteArray("/opt\\pkg/readme.txt") << QByteArray("readme.txt")
                            << QByteArray("/opt/pkg") << QByteArray("txt");
    QTest::newRow("plain name") << QByteArray("readme") << QByteArray("readme") << QByteArray()
                                << QByteArray("readme");
}

void tst_FileOps::nameParts()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, baseName);
    QFETCH(QByteArray, dirName);
    QFETCH(QByteArray, extension);

    const StringPtr string = utf8(path);
    QCOMPARE(text(StringPtr(pay_base_name(string.get())).get()), baseName);
    QCOMPARE(text(StringPtr(pay_dir_name(string.get())).get()), dirName);
    QCOMPARE(text(StringPtr(pay_file_extension(string.get())).get()), extension);

    const StringPtr split = utf8(path);
    QCOMPARE(text(StringPtr(pay_split_base_name(split.get())).get()), baseName);
    QCOMPARE(text(split.get()), dirName);
}

void tst_FileOps::currentDirectory()
{
    const QString before = QDir::currentPath();
    const QString deep = m_dir->filePath(
        QString(200, QLatin1Char('d')) + QStringLiteral("/") + QString(200, QLatin1Char('e')));
    QVERIFY(QDir().mkpath(deep));
    const StringPtr target = utf8(QFile::encodeName(deep));
    QVERIFY(pay_change_directory(target.get()));
    const StringPtr current(pay_current_directory());
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(text(current.get()), QFile::encodeName(QFileInfo(deep).canonicalFilePath()));
}

QTEST_GUILESS_MAIN(tst_FileOps)
#include "tst_fileops.moc"
