#include "ulkexception.h"

#include <QProcess>
#include <QTest>

#include <cstdlib>

class tst_Exception : public QObject
{
    Q_OBJECT

private slots:
    void keepsItsOwnCopy();
    void printsMessageUnchanged();
};

void tst_Exception::keepsItsOwnCopy()
{
    char text[] = "Could not find plugin x in findPage";
    TUlkException e(text);
    text[0] = 'X';
    QCOMPARE(QByteArray(e.message()), QByteArray("Could not find plugin x in findPage"));

    TUlkException copy(e);
    QCOMPARE(QByteArray(copy.message()), QByteArray(e.message()));
    QVERIFY(copy.message() != e.message());
}

void tst_Exception::printsMessageUnchanged()
{
    // Run ourselves as a child so the text written to standard output can be
    // read back. Nothing catches the exception, so the process ends without
    // flushing its buffers: the message must already be out.
    if (qEnvironmentVariableIsSet("ULK_EXCEPTION_CHILD")) {
        TUlkException e("100%d done");
        Q_UNUSED(e);
        std::_Exit(0);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ULK_EXCEPTION_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({ "printsMessageUnchanged", "-silent" });
    child.start();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(child.readAllStandardOutput().contains("100%d done"));
}

QTEST_GUILESS_MAIN(tst_Exception)
#include "tst_exception.moc"
