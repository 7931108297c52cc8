/*
 * Tests how the locale code is found and kept. A non-empty global "LANG" parameter wins; otherwise
 * the LANG environment variable is split into language and country, with "US" filled in when no
 * country is found, and each decision is logged. Once found, the code is kept until
 * ulkSetLocaleCode replaces it, and an empty code makes the next call find it again.
 * EnvironmentGuard sets or unsets LANG for a single test, and init and cleanup clear the kept code
 * and the parameter so that one row cannot see another row's result.
 */
#include "environmentguard.h"
#include "logcapture.h"
#include "privatesettings.h"
#include "ulkglobal.h"
#include "ulklocale.h"

namespace {

// A null value leaves LANG unset.
void setLang(EnvironmentGuard &environment, const QByteArray &lang)
{
    if (lang.isNull())
        environment.unset("LANG");
    else
        environment.set("LANG", lang);
}

} // namespace

class tst_Locale : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolkitNameIsLang_data();
    void toolkitNameIsLang();
    void code_data();
    void code();
    void codeIsKeptUntilReplaced();
};

void tst_Locale::init()
{
    // Clears the kept code, so the first ulkLocaleCode call in a test finds it afresh.
    ulkSetLocaleCode(QString());
}

void tst_Locale::cleanup()
{
    ulkSetLocaleCode(QString());
    // An empty parameter does not count, so the next test falls back to the environment.
    ulkSetGlobalString("LANG", "", false);
}

void tst_Locale::toolkitNameIsLang_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("name");

    // An unset or empty LANG gives the toolkit name "C".
    QTest::newRow("unset") << QByteArray() << "C";
    QTest::newRow("empty") << QByteArray("") << "C";
    QTest::newRow("as given") << QByteArray("de_DE.UTF-8") << "de_DE.UTF-8";
}

void tst_Locale::toolkitNameIsLang()
{
    QFETCH(QByteArray, lang);

    EnvironmentGuard environment;
    setLang(environment, lang);
    QTEST(ulkToolkitLocaleName(), "name");
}

void tst_Locale::code_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("log");

    // An empty, not null, string; as a parameter it counts as none, so these rows read the
    // environment.
    const QString none = QStringLiteral("");
    QTest::newRow("parameter wins")
        << QByteArray("de_DE") << "ja_JP"
        << "ja_JP"
        << QStringList { "Lang, country from Qt: de, DE", "Locale from CommandLine: ja_JP" };
    // The parameter is used as given, even when it is not in language_country form.
    QTest::newRow("parameter taken unchanged")
        << QByteArray("de_DE") << "x"
        << "x" << QStringList { "Lang, country from Qt: de, DE", "Locale from CommandLine: x" };
    QTest::newRow("language and country") << QByteArray("de_DE") << none << "de_DE"
                                          << QStringList { "Lang, country from Qt: de, DE" };
    // The codeset ".UTF-8" here, and the modifier "@latin" below, are dropped from the code.
    QTest::newRow("with codeset") << QByteArray("ja_JP.UTF-8") << none << "ja_JP"
                                  << QStringList { "Lang, country from Qt: ja, JP" };
    QTest::newRow("with modifier") << QByteArray("sr_RS@latin") << none << "sr_RS"
                                   << QStringList { "Lang, country from Qt: sr, RS" };
    // With no country, "de" becomes "de_US", and both the guess and the result are logged.
    QTest::newRow("language only")
        << QByteArray("de") << none << "de_US"
        << QStringList { "Lang, country from Qt: de, US",
               "Locale envvar looks like language-only :de", "determined locale code: de_US" };
    QTest::newRow("language only with codeset")
        << QByteArray("de.UTF-8") << none << "de_US"
        << QStringList { "Lang, country from Qt: de, US",
               "Locale envvar looks like language-only :de", "determined locale code: de_US" };
    // With LANG unset the language is "C", so the code is "C_US".
    QTest::newRow("unset") << QByteArray() << none << "C_US"
                           << QStringList { "Lang, country from Qt: C, US",
                                  "I don't know what this LANG envvar means: ",
                                  "determined locale code: C_US" };
    QTest::newRow("C with codeset")
        << QByteArray("C.UTF-8") << none << "C_US"
        << QStringList { "Lang, country from Qt: C, US",
               "I don't know what this LANG envvar means: C", "determined locale code: C_US" };
    // An unknown form keeps only its first two letters: "POSIX" gives "PO", then "_US" is added.
    QTest::newRow("unknown form") << QByteArray("POSIX") << none << "PO_US"
                                  << QStringList { "Lang, country from Qt: POSIX, US",
                                         "I don't know what this LANG envvar means: POSIX",
                                         "determined locale code: PO_US" };
}

void tst_Locale::code()
{
    QFETCH(QByteArray, lang);
    QFETCH(QString, parameter);

    EnvironmentGuard environment;
    setLang(environment, lang);
    ulkSetGlobalString("LANG", parameter, false);

    // Created after LANG and the parameter are set, so it captures only the lines logged while the
    // code is found.
    const LogCapture log;
    QVERIFY(log.isOpen());
    QTEST(ulkLocaleCode(), "code");
    QTEST(log.lines(), "log");
}

void tst_Locale::codeIsKeptUntilReplaced()
{
    EnvironmentGuard environment;
    environment.set("LANG", "de_DE");
    QCOMPARE(ulkLocaleCode(), QString("de_DE"));

    environment.set("LANG", "fr_FR");
    ulkSetGlobalString("LANG", "it_IT", false);
    const LogCapture log;
    // The kept code wins over the new environment and parameter, and nothing is logged because
    // nothing was worked out again.
    QCOMPARE(ulkLocaleCode(), QString("de_DE"));
    QVERIFY(log.lines().isEmpty());

    ulkSetLocaleCode("pt_BR");
    QCOMPARE(ulkLocaleCode(), QString("pt_BR"));

    ulkSetLocaleCode("");
    // After the empty code the next call works the code out again, and the parameter "it_IT" beats
    // the environment's "fr_FR".
    QCOMPARE(ulkLocaleCode(), QString("it_IT"));
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_Locale)

#include "tst_locale.moc"
