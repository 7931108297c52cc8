#include "stprpmenvironment.h"

#include <QTest>

// What rpm keeps of the wizard's environment. Those another user's values
// make run as root with the real rpm are shown by the handler's tests.
class tst_RpmEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void variablesKept_data();
    void variablesKept();
};

void tst_RpmEnvironment::variablesKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("kept");

    QTest::newRow("PATH") << "PATH"
                          << "/usr/bin:/bin" << true;
    QTest::newRow("POSIXLY_CORRECT") << "POSIXLY_CORRECT"
                                     << "1" << true;
    QTest::newRow("LANG") << "LANG"
                          << "de_DE.UTF-8" << true;
    QTest::newRow("LC_MESSAGES") << "LC_MESSAGES"
                                 << "ja_JP.UTF-8" << true;
    // gettext would read rpm's messages from the catalog there.
    QTest::newRow("LANGUAGE with a path") << "LANGUAGE"
                                          << "../../../home/kv/l" << false;
    QTest::newRow("LC_ALL with a path") << "LC_ALL"
                                        << "/home/kv/l" << false;
    QTest::newRow("LUA_CPATH") << "LUA_CPATH"
                               << "/home/kv/?.so" << false;
    QTest::newRow("TMPDIR") << "TMPDIR"
                            << "/home/kv/tmp" << false;
    QTest::newRow("LD_LIBRARY_PATH") << "LD_LIBRARY_PATH"
                                     << "/home/kv/lib" << false;
}

void tst_RpmEnvironment::variablesKept()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, kept);
    QProcessEnvironment ours;
    ours.insert(name, value);
    ours.insert(QStringLiteral("HOME"), QStringLiteral("/home/kv"));

    const QProcessEnvironment rpms = stpRpmEnvironment(ours, QStringLiteral("/root"));
    QCOMPARE(rpms.value(name), kept ? value : QString());
    QCOMPARE(rpms.value(QStringLiteral("HOME")), QStringLiteral("/root"));
    QCOMPARE(rpms.keys().size(), kept ? 2 : 1);
}

QTEST_GUILESS_MAIN(tst_RpmEnvironment)
#include "tst_rpmenvironment.moc"
