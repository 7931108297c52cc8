#include "stprpmenvironment.h"

#include <QTest>

// What rpm keeps of the wizard's environment. Those another user's values
// make run as root with the real rpm are shown in tst_rpmenvironmentrun.
class tst_RpmEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void variablesKept_data();
    void variablesKept();
};

void tst_RpmEnvironment::variablesKept_data()
{
    // NAME=VALUE, ours and what rpm gets besides its HOME.
    QTest::addColumn<QStringList>("ours");
    QTest::addColumn<QStringList>("rpms");

    const QString messages = "LC_MESSAGES=C";
    QTest::newRow("PATH") << QStringList { "PATH=/usr/bin:/bin" }
                          << QStringList { messages, "PATH=/usr/bin:/bin" };
    QTest::newRow("POSIXLY_CORRECT")
        << QStringList { "POSIXLY_CORRECT=1" } << QStringList { messages, "POSIXLY_CORRECT=1" };
    // rpm's messages stay the untranslated ones the handler reads; the
    // rest of the locale is the user's.
    QTest::newRow("LANG") << QStringList { "LANG=ja_JP.UTF-8" }
                          << QStringList { "LANG=ja_JP.UTF-8", messages };
    QTest::newRow("LC_MESSAGES") << QStringList { "LC_MESSAGES=ja_JP.UTF-8" }
                                 << QStringList { messages };
    QTest::newRow("LANGUAGE") << QStringList { "LANG=de_DE.UTF-8", "LANGUAGE=ja" }
                              << QStringList { "LANG=de_DE.UTF-8", messages };
    QTest::newRow("LC_ALL over the rest") << QStringList { "LC_ALL=ja_JP.UTF-8",
        "LC_TIME=de_DE.UTF-8", "LANG=C" } << QStringList { "LANG=ja_JP.UTF-8", messages };
    QTest::newRow("LC_TIME") << QStringList { "LC_TIME=de_DE.UTF-8" }
                             << QStringList { messages, "LC_TIME=de_DE.UTF-8" };
    // A locale or a catalog named by its path.
    QTest::newRow("LANGUAGE with a path")
        << QStringList { "LANGUAGE=../../../home/kv/l" } << QStringList { messages };
    QTest::newRow("LC_ALL with a path")
        << QStringList { "LC_ALL=/home/kv/l" } << QStringList { messages };
    QTest::newRow("LUA_CPATH") << QStringList { "LUA_CPATH=/home/kv/?.so" }
                               << QStringList { messages };
    QTest::newRow("TMPDIR") << QStringList { "TMPDIR=/home/kv/tmp" } << QStringList { messages };
    QTest::newRow("LD_LIBRARY_PATH")
        << QStringList { "LD_LIBRARY_PATH=/home/kv/lib" } << QStringList { messages };
}

void tst_RpmEnvironment::variablesKept()
{
    QFETCH(QStringList, ours);
    QProcessEnvironment environment;
    for (const QString &variable : std::as_const(ours))
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/kv"));

    const QProcessEnvironment rpms = stpRpmEnvironment(environment, QStringLiteral("/root"));
    QCOMPARE(rpms.value(QStringLiteral("HOME")), QStringLiteral("/root"));
    QStringList given = rpms.toStringList();
    given.removeAll(QStringLiteral("HOME=/root"));
    given.sort();
    QTEST(given, "rpms");
}

QTEST_GUILESS_MAIN(tst_RpmEnvironment)
#include "tst_rpmenvironment.moc"
