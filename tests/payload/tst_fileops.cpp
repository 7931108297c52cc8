/*
 * Tests the library's path and file operations against real directories in a fresh temporary
 * folder for each test. init starts the allocation count first, and cleanup removes the folder
 * before verifying the count, so every library string a test makes must be freed by the end. Paths
 * are given with backslashes to show they are read as slashes. Name splitting is data driven.
 */
#include "allocationcheck.h"
#include "fileops.h"
#include "payloadfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace { } // namespace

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
    // The existence test rewrites the string in place, so afterwards the same string reads with
    // slashes.
    const PayStringPtr path = payText("a\\b\\c");
    QVERIFY(!pay_exists(path.get()));
    QCOMPARE(payBytes(path.get()), QByteArray("a/b/c"));
}

void tst_FileOps::emptyPathOpensNothing()
{
    const PayStringPtr empty = payText("");
    QVERIFY(!pay_open_stream(empty.get(), "r"));
    // A null string is refused just like an empty one.
    QVERIFY(!pay_open_stream(nullptr, "r"));
    QVERIFY(!pay_change_directory(empty.get()));
}

void tst_FileOps::createsChangesAndRemoves()
{
    const QByteArray base = QFile::encodeName(m_dir->path());
    // The backslashes are read as slashes, so this names the directory sub inside the temporary
    // folder.
    const PayStringPtr directory = payText(base + "\\sub");
    QCOMPARE(pay_mkdir(directory.get(), 0700), 0);
    QVERIFY(QFileInfo(m_dir->filePath("sub")).isDir());

    const PayStringPtr file = payText(base + "\\sub\\f.txt");
    FILE *stream = pay_open_stream(file.get(), "w");
    QVERIFY(stream);
    fclose(stream);
    QCOMPARE(pay_chmod(file.get(), 0640), 0);
    // The mode includes the file-type bits, so a 0640 regular file reads as S_IFREG | 0640.
    QCOMPARE(pay_file_mode(file.get()), mode_t(S_IFREG | 0640));
    struct stat status;
    QCOMPARE(pay_stat(file.get(), &status), 0);

    QCOMPARE(pay_unlink(file.get()), 0);
    // Once the file is removed, the mode lookup gives 0 rather than an error code.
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

    // Mixed separators are normalized, so the directory part comes back with slashes only.
    QTest::newRow("nested") << QByteArray("/opt\\pkg/readme.txt") << QByteArray("readme.txt")
                            << QByteArray("/opt/pkg") << QByteArray("txt");
    // With no dot, the whole name counts as its own extension, and the directory part is empty.
    QTest::newRow("plain name") << QByteArray("readme") << QByteArray("readme") << QByteArray()
                                << QByteArray("readme");
}

void tst_FileOps::nameParts()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, baseName);
    QFETCH(QByteArray, dirName);
    QFETCH(QByteArray, extension);

    const PayStringPtr string = payText(path);
    QCOMPARE(payBytes(PayStringPtr(pay_base_name(string.get())).get()), baseName);
    QCOMPARE(payBytes(PayStringPtr(pay_dir_name(string.get())).get()), dirName);
    QCOMPARE(payBytes(PayStringPtr(pay_file_extension(string.get())).get()), extension);

    // A fresh string is needed because pay_split_base_name cuts the string it is given down to the
    // directory part and returns the base name.
    const PayStringPtr split = payText(path);
    QCOMPARE(payBytes(PayStringPtr(pay_split_base_name(split.get())).get()), baseName);
    QCOMPARE(payBytes(split.get()), dirName);
}

void tst_FileOps::currentDirectory()
{
    const QString before = QDir::currentPath();
    // Two 200-character components make the current directory read back more than 400 bytes long.
    const QString deep = m_dir->filePath(
        QString(200, QLatin1Char('d')) + QStringLiteral("/") + QString(200, QLatin1Char('e')));
    QVERIFY(QDir().mkpath(deep));
    const PayStringPtr target = payText(QFile::encodeName(deep));
    QVERIFY(pay_change_directory(target.get()));
    const PayStringPtr current(pay_current_directory());
    // The old directory is restored before comparing, so a failed comparison does not leave the
    // process inside the folder that cleanup removes.
    QVERIFY(QDir::setCurrent(before));
    // The expected value is the canonical path, because the temporary folder may lie below a
    // symbolic link.
    QCOMPARE(payBytes(current.get()), QFile::encodeName(QFileInfo(deep).canonicalFilePath()));
}

QTEST_GUILESS_MAIN(tst_FileOps)
#include "tst_fileops.moc"
