#include "stprpmbodypaths.h"

#include <QTest>

// The absolute paths a macro's body names, told from the body alone.
class tst_RpmBodyPaths : public QObject
{
    Q_OBJECT

private slots:
    void bodyPaths_data();
    void bodyPaths();
};

void tst_RpmBodyPaths::bodyPaths_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("a path") << "/var/lib/rpm" << QStringList { "/var/lib/rpm" };
    QTest::newRow("no path") << "1" << QStringList();
    QTest::newRow("a relative path") << "lib/rpm" << QStringList();
    QTest::newRow("paths among words") << "-x /a\t/b --root=/c" << QStringList { "/a", "/b", "/c" };
    QTest::newRow("a path cut at a macro") << "/srv/%{name}/x" << QStringList { "/srv/" };
    QTest::newRow("a path a macro begins") << "%{_prefix}/lib" << QStringList();
    QTest::newRow("a path in a macro's conditional text")
        << "%{?x:/srv/p}/q" << QStringList { "/srv/p" };
    QTest::newRow("conditional text in conditional text")
        << "%{?x:%{!?y:/srv/p}} /q" << QStringList { "/srv/p", "/q" };
    QTest::newRow("a closing brace outside a macro") << "/srv/a}b" << QStringList { "/srv/a}b" };
    QTest::newRow("an escaped percent sign") << "/srv/100%%" << QStringList { "/srv/100%" };
    QTest::newRow("a list") << "/a:/b:c" << QStringList { "/a:/b:c", "/b" };
    // rpm's white space is that of the C locale: no character above 127.
    QTest::newRow("a no-break space within a path")
        << QString::fromUtf8("/a\u00a0/b") << QStringList { QString::fromUtf8("/a\u00a0/b") };
    QTest::newRow("a path after an ideographic space")
        << QString::fromUtf8("x\u3000/a") << QStringList();
}

void tst_RpmBodyPaths::bodyPaths()
{
    QFETCH(QString, body);
    QTEST(stpRpmBodyPaths(body), "paths");
}

QTEST_GUILESS_MAIN(tst_RpmBodyPaths)
#include "tst_rpmbodypaths.moc"
