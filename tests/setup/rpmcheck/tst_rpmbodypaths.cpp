/*
 * Table-driven checks of stpRpmBodyPaths, which lists the path-like words of a macro body, and
 * stpRpmHomePath, which expands a leading tilde against a given home or a user's home. Each row
 * pairs one input with the exact list or path expected.
 */
#include "stprpmbodypaths.h"

#include <QFile>
#include <QTest>

#include <pwd.h>

// The names a macro's body holds, told from the body alone, and the home
// directories a leading "~" names.
class tst_RpmBodyPaths : public QObject
{
    Q_OBJECT

private slots:
    void bodyPaths_data();
    void bodyPaths();
    void homePaths_data();
    void homePaths();
};

void tst_RpmBodyPaths::bodyPaths_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("a path") << "/var/lib/rpm" << QStringList { "/var/lib/rpm" };
    QTest::newRow("no path") << "1" << QStringList();
    QTest::newRow("a relative path") << "lib/rpm" << QStringList { "lib/rpm" };
    QTest::newRow("a path up from where rpm runs") << "../plug" << QStringList { "../plug" };
    QTest::newRow("a word without a slash") << "en" << QStringList();
    QTest::newRow("a home") << "~" << QStringList { "~" };
    QTest::newRow("a user's home and a path in it")
        << "~nobody ~nobody/p" << QStringList { "~nobody", "~nobody/p" };
    QTest::newRow("a tilde within a word") << "a~b" << QStringList();
    // White space splits words, and a word holding an equals sign also yields the part after it,
    // so --root=/c gives both --root=/c and /c.
    QTest::newRow("paths among words")
        << "-x /a\t/b --root=/c" << QStringList { "/a", "/b", "--root=/c", "/c" };
    QTest::newRow("a relative path after an equals sign")
        << "x=~/p" << QStringList { "x=~/p", "~/p" };
    // A path stops where a macro expands, and one that begins with a macro yields nothing, since
    // its start is not known.
    QTest::newRow("a path cut at a macro") << "/srv/%{name}/x" << QStringList { "/srv/" };
    QTest::newRow("a path a macro begins") << "%{_prefix}/lib" << QStringList();
    // Text inside %{?x:...} is read as body text, even when it is nested.
    QTest::newRow("a path in a macro's conditional text")
        << "%{?x:/srv/p}/q" << QStringList { "/srv/p" };
    QTest::newRow("conditional text in conditional text")
        << "%{?x:%{!?y:/srv/p}} /q" << QStringList { "/srv/p", "/q" };
    QTest::newRow("a closing brace outside a macro") << "/srv/a}b" << QStringList { "/srv/a}b" };
    QTest::newRow("an escaped percent sign") << "/srv/100%%" << QStringList { "/srv/100%" };
    // A colon list is kept whole, and each path-like element is added; a bare c is not.
    QTest::newRow("a list") << "/a:/b:c" << QStringList { "/a:/b:c", "/a", "/b" };
    QTest::newRow("a list of relative names")
        << "a:../b:~c" << QStringList { "a:../b:~c", "../b", "~c" };
    // rpm's white space is that of the C locale: no character above 127.
    QTest::newRow("a no-break space within a path")
        << QString::fromUtf8("/a\u00a0/b") << QStringList { QString::fromUtf8("/a\u00a0/b") };
    QTest::newRow("a path after an ideographic space")
        << QString::fromUtf8("x\u3000/a") << QStringList { QString::fromUtf8("x\u3000/a") };
}

void tst_RpmBodyPaths::bodyPaths()
{
    QFETCH(QString, body);
    QTEST(stpRpmBodyPaths(body), "paths");
}

void tst_RpmBodyPaths::homePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    // rpm's HOME, not ours.
    const QString home = QStringLiteral("/rpms/home");
    // Root's home is read from the password database, so this row holds on any system.
    const QString roots = QFile::decodeName(::getpwnam("root")->pw_dir);
    QTest::newRow("the home") << "~" << home;
    QTest::newRow("a path in the home") << "~/p/q" << home + "/p/q";
    QTest::newRow("a user's home") << "~root" << roots;
    QTest::newRow("a path in a user's home") << "~root/p/q" << roots + "/p/q";
    // An unknown user, or a tilde anywhere but at the start, gives an empty string.
    QTest::newRow("no such user") << "~no-such-user-here/p" << QString();
    QTest::newRow("no tilde") << "p/~" << QString();
}

void tst_RpmBodyPaths::homePaths()
{
    QFETCH(QString, name);
    QTEST(stpRpmHomePath(name, QStringLiteral("/rpms/home")), "path");
}

QTEST_GUILESS_MAIN(tst_RpmBodyPaths)
#include "tst_rpmbodypaths.moc"
