/*
 * Checks the payload allocator's framing and guards. pay_checked_alloc rounds a request up to a
 * multiple of four, adds 12 framing bytes, returns 8-byte-aligned zeroed data and counts the block
 * in memory_bytes_in_use and memory_blocks_in_use, while memory_free reports the rounded size.
 * Guard damage is done in a forked child whose stderr is piped back, so the parent can match the
 * assertion text and the SIGABRT that ends the child.
 */
#include "allocationcheck.h"
#include "memmanage.h"

#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <sys/wait.h>
#include <unistd.h>

class tst_MemManage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void framing_data();
    void framing();
    void freeingNoneCountsNothing();
    void refusesSizesThatCannotBeFramed();
    void damagedGuardAborts_data();
    void damagedGuardAborts();

private:
    AllocationCheck m_allocations;
};

namespace {

// signal stays 0 when the child exits normally or no pipe could be made, so a missed abort fails
// the SIGABRT comparison.
struct ChildResult
{
    int signal = 0;
    QByteArray errorOutput;
};

// Runs the damage in a child process so that its abort() ends only the child.
ChildResult runInChild(void (*damage)())
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // The test library's crash handler would spend seconds on a stack trace.
        signal(SIGABRT, SIG_DFL);
        // Assertion messages go to stderr, so they reach the parent through the pipe.
        dup2(pipeEnds[1], STDERR_FILENO);
        damage();
        _exit(0);
    }
    // Unless the parent closes its own write end, its read would never see end-of-file.
    close(pipeEnds[1]);
    ChildResult result;
    char chunk[512];
    ssize_t got;
    while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        result.errorOutput.append(chunk, int(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

void overrunByOneByte()
{
    auto *data = static_cast<unsigned char *>(pay_checked_alloc(5));
    // Five bytes round up to eight, so index 8 is the first byte past the data, where the back
    // guard sits.
    data[8] = 0x11;
    memory_free(data);
}

void overrunMappedBlock()
{
    const size_t size = 3 * 1024 * 1024;
    auto *data = static_cast<unsigned char *>(pay_checked_alloc(size));
    // 3 MiB is already a multiple of four, so index size lands on the back guard of a mapped
    // block.
    data[size] = 0x11;
    memory_free(data);
}

void damageFrontGuard()
{
    auto *data = static_cast<unsigned char *>(pay_checked_alloc(5));
    // Writes into the framing in front of the data; the expected message shows that the front
    // guard check catches it.
    data[-8] = 0;
    memory_free(data);
}

} // namespace

void tst_MemManage::init()
{
    m_allocations.start();
}

void tst_MemManage::cleanup()
{
    m_allocations.verify();
}

void tst_MemManage::framing_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dataBytes");

    // Requests round up to a multiple of four: 1 and 4 both give 4 data bytes, 5 gives 8, and 0
    // still costs a counted block of 12 framing bytes.
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("one") << 1 << 4;
    QTest::newRow("four") << 4 << 4;
    QTest::newRow("five") << 5 << 8;
    QTest::newRow("large") << 70001 << 70004;
    // From 2 MiB with the framing, blocks are mapped on their own.
    QTest::newRow("just below a mapped block") << 2097136 << 2097136;
    QTest::newRow("smallest mapped block") << 2097140 << 2097140;
    QTest::newRow("mapped block over several huge pages") << 5242881 << 5242884;
}

void tst_MemManage::framing()
{
    QFETCH(int, size);
    QFETCH(int, dataBytes);

    const int bytesBefore = memory_bytes_in_use();
    const int blocksBefore = memory_blocks_in_use();
    auto *data = static_cast<unsigned char *>(pay_checked_alloc(size_t(size)));
    QVERIFY(data);
    QCOMPARE(memory_bytes_in_use(), bytesBefore + dataBytes + 12);
    QCOMPARE(memory_blocks_in_use(), blocksBefore + 1);
    QCOMPARE(reinterpret_cast<uintptr_t>(data) % 8, uintptr_t(0));
    unsigned char *end = data + dataBytes;
    QCOMPARE(std::find_if(data, end, [](unsigned char byte) { return byte != 0; }), end);
    // Filling the whole rounded size must not touch a guard, or memory_free would abort.
    memset(data, 0xEE, size_t(dataBytes));
    QCOMPARE(memory_free(data), size_t(dataBytes));
}

void tst_MemManage::freeingNoneCountsNothing()
{
    QCOMPARE(memory_free(nullptr), size_t(0));
}

void tst_MemManage::refusesSizesThatCannotBeFramed()
{
    // Rounding SIZE_MAX up, or adding 12 to SIZE_MAX - 3, would wrap, and UINT32_MAX rounds past
    // 32 bits; each must give null.
    QVERIFY(!pay_checked_alloc(SIZE_MAX));
    QVERIFY(!pay_checked_alloc(SIZE_MAX - 3));
    QVERIFY(!pay_checked_alloc(size_t(UINT32_MAX)));
}

void tst_MemManage::damagedGuardAborts_data()
{
    QTest::addColumn<void *>("damage");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("one byte past the end")
        << reinterpret_cast<void *>(&overrunByOneByte)
        << QByteArray("libraries/payload/memmanage.cpp:47: memory_free: Assertion "
                      "`*(long*)(mem + sizeof(long) + 4 + bytes) == 0xAA55AA55' failed.\n");
    QTest::newRow("one byte past a mapped block")
        << reinterpret_cast<void *>(&overrunMappedBlock)
        << QByteArray("libraries/payload/memmanage.cpp:47: memory_free: Assertion "
                      "`*(long*)(mem + sizeof(long) + 4 + bytes) == 0xAA55AA55' failed.\n");
    QTest::newRow("front guard") << reinterpret_cast<void *>(&damageFrontGuard)
                                 << QByteArray("libraries/payload/memmanage.cpp:46: memory_free: "
                                               "Assertion `*(long*)mem == 0x55AA55AA' failed.\n");
}

void tst_MemManage::damagedGuardAborts()
{
    QFETCH(void *, damage);
    QFETCH(QByteArray, message);

    const ChildResult result = runInChild(reinterpret_cast<void (*)()>(damage));
    QCOMPARE(result.signal, SIGABRT);
    // contains is used because the child may write more than the assertion line; the whole output
    // is shown on failure.
    QVERIFY2(result.errorOutput.contains(message), result.errorOutput.constData());
}

QTEST_GUILESS_MAIN(tst_MemManage)
#include "tst_memmanage.moc"
