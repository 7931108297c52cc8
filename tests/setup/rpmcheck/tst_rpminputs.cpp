#include "stprpminputs.h"

#include <QTest>

// How rpm turns a text into names, and what makes it read another name,
// told from the text alone.
class tst_RpmInputs : public QObject
{
    Q_OBJECT

private slots:
    void bodyPaths_data();
    void bodyPaths();
    void charactersRpmRereads_data();
    void charactersRpmRereads();
};

void tst_RpmInputs::bodyPaths_data()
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
}

void tst_RpmInputs::bodyPaths()
{
    QFETCH(QString, body);
    QTEST(stpRpmBodyPaths(body), "paths");
}

void tst_RpmInputs::charactersRpmRereads_data()
{
    QTest::addColumn<EStpRpmRereads>("rereads");
    QTest::addColumn<QString>("path");
    // Null for the shell's characters, then those of the row's.
    QTest::addColumn<QString>("shellCharacter");
    QTest::addColumn<QString>("rowCharacter");

    const auto list = EStpRpmRereads::ListSeparators;
    const auto macros = EStpRpmRereads::MacroCharacters;
    const auto nothing = EStpRpmRereads::Nothing;
    QTest::newRow("a plain path") << list << "/srv/a.rpm" << QString() << QString();
    QTest::newRow("a space") << list << "/srv/a b" << QString() << "a space";
    QTest::newRow("a colon") << list << "/srv/a:b" << QString() << "a colon";
    QTest::newRow("a percent sign") << macros << "/srv/a%b" << QString() << "a percent sign";
    QTest::newRow("a closing brace") << macros << "/srv/a}b" << QString() << "a closing brace";
    QTest::newRow("a colon where none rereads it") << nothing << "/a:b" << QString() << QString();
    QTest::newRow("a quote") << nothing << "/srv/a'b"
                             << "a quote" << QString();
    QTest::newRow("a backslash") << nothing << "/srv/a\\b"
                                 << "a backslash" << QString();
    QTest::newRow("a wildcard") << nothing << "/srv/a[1]"
                                << "a wildcard" << QString();
    QTest::newRow("a brace") << nothing << "/srv/{a,b}"
                             << "a wildcard" << QString();
    QTest::newRow("a leading tilde") << nothing << "~x/a"
                                     << "a wildcard" << QString();
    QTest::newRow("a tab") << nothing << "/srv/a\tb"
                           << "a control character or white space other than a space" << QString();
}

void tst_RpmInputs::charactersRpmRereads()
{
    QFETCH(EStpRpmRereads, rereads);
    QFETCH(QString, path);
    QTEST(stpRpmShellCharacter(path), "shellCharacter");
    QTEST(stpRpmRereadCharacter(rereads, path), "rowCharacter");
}

QTEST_GUILESS_MAIN(tst_RpmInputs)
#include "tst_rpminputs.moc"
