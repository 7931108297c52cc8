/*
 * Tests installEmbeddedTranslations, which returns how many translators it installed. Only the
 * exact locale "ja_JP" installs anything, five translators. Slots run in declaration order:
 * onlyTheExactLocaleInstalls runs first, with nothing installed. The next data function then
 * installs the Japanese translators for the rest of the run. Rows look up sources in many contexts
 * and format byte counts through TUlkNumberFormatter.
 */
#include "embeddedtranslations.h"
#include "ulknumberformatter.h"

#include <QCoreApplication>
#include <QTest>

class tst_EmbeddedTranslations : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheExactLocaleInstalls_data();
    void onlyTheExactLocaleInstalls();
    void japaneseTextsInTheirContexts_data();
    void japaneseTextsInTheirContexts();
    void japaneseUnitTexts_data();
    void japaneseUnitTexts();
};

void tst_EmbeddedTranslations::onlyTheExactLocaleInstalls_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("language only") << QString("ja");
    QTest::newRow("with codeset") << QString("ja_JP.UTF-8");
    QTest::newRow("other country") << QString("ja_US");
    QTest::newRow("empty") << QString();
}

void tst_EmbeddedTranslations::onlyTheExactLocaleInstalls()
{
    QFETCH(QString, locale);
    // No translator may be installed, so "Close" must come back unchanged.
    QCOMPARE(installEmbeddedTranslations(locale), 0);
    QCOMPARE(QCoreApplication::translate("frmKivrelWiz", "Close"), QString("Close"));
}

// From here on the Japanese translators stay installed.
void tst_EmbeddedTranslations::japaneseTextsInTheirContexts_data()
{
    // Installs from the data function, before any row of the test runs.
    QCOMPARE(installEmbeddedTranslations(QStringLiteral("ja_JP")), 5);
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::newRow("window button") << "frmKivrelWiz"
                                   << "Next >"
                                   << "次へ >";
    // The same source is checked in two contexts, since each lookup is per context.
    QTest::newRow("window caption") << "frmKivrelWiz"
                                    << "Welcome to the Kivrel Wizard"
                                    << "Kivrel ウィザードへようこそ";
    QTest::newRow("plugin widget") << "TUlkPluginWidget"
                                   << "Welcome to the Kivrel Wizard"
                                   << "Kivrel ウィザードへようこそ";
    QTest::newRow("home page") << "TUlkHomePage"
                               << "Please select a task"
                               << "タスクを選択してください";
    QTest::newRow("manager") << "TUlkPluginManager"
                             << "Finding tasks..."
                             << "タスクを検索しています...";
    QTest::newRow("category") << "CategoryPaths"
                              << "Administrative Tasks"
                              << "管理タスク";
    QTest::newRow("root check") << "TStpInstRpmHandler"
                                << "Setup"
                                << "セットアップ";
    QTest::newRow("requirements page") << "TStpRequirementsPage"
                                       << "%1 gigabytes free"
                                       << "空き %1 ギガバイト";
    QTest::newRow("agreement page") << "TStpAgreementPage"
                                    << "I accept the terms and conditions."
                                    << "条件に同意します。";
    QTest::newRow("component page") << "TStpComponentPage"
                                    << "Cancel"
                                    << "キャンセル";
    QTest::newRow("install task") << "TStpInstallAction"
                                  << "Install Software"
                                  << "ソフトウェアのインストール";
    QTest::newRow("install list") << "TStpListPage"
                                  << "Done"
                                  << "完了";
    // The rows expect placeholders such as {product} and %1 to come through translation unchanged.
    QTest::newRow("install list after a failure")
        << "TStpListPage"
        << "{product} Setup could not install all of the following software."
        << "{product} セットアップは次のソフトウェアの一部をインストールできませんでした。";
    QTest::newRow("install list after a stopped run")
        << "TStpListPage"
        << "{product} Setup was stopped before it installed all of the following software."
        << "{product} セットアップは次のソフトウェアをすべてインストールする前に停止されました。";
    QTest::newRow("executable handler") << "TStpInstExeHandler"
                                        << "Could not launch executable (%1)."
                                        << "実行ファイルを起動できません (%1)。";
    QTest::newRow("launch failure")
        << "TStpChildProcess"
        << "The directory %1 is on a file system mounted noexec."
        << "ディレクトリ %1 は noexec でマウントされたファイルシステム上に"
           "あります。";
    QTest::newRow("temporary directory mounted noexec")
        << "TStpTmpPathPage"
        << "The path you have entered is on a file system mounted noexec. The installers cannot "
           "be started from a directory on a file system mounted noexec."
        << "入力したパスは noexec でマウントされたファイルシステム上にあります。noexec でマウント"
           "されたファイルシステム上のディレクトリからはインストーラを起動できません。";
    QTest::newRow("browse page") << "TStpBrowsePage"
                                 << "&Browse"
                                 << "参照(&B)";
    QTest::newRow("reboot page") << "TStpRebootPage"
                                 << "Shutdown and re-start the system now."
                                 << "今すぐシステムをシャットダウンして再起動する。";
    QTest::newRow("documentation welcome") << "TStpGravelleDocsIntroPage"
                                           << "documentation"
                                           << "ドキュメント";
    QTest::newRow("documentation destination") << "TStpGetDestinationPage"
                                               << "Select writable destination..."
                                               << "書き込み可能なインストール先を選択...";
    QTest::newRow("documentation handler") << "TStpGravelleDocsHandler"
                                           << "aborted\n\nYou may want to remove any files copied "
                                              "to %1."
                                           << "中止しました\n\n%1 にコピーされたファイルを削除する"
                                              "必要があるかもしれません。";
}

void tst_EmbeddedTranslations::japaneseTextsInTheirContexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    // translate() takes char pointers. The UTF-8 temporaries live until the call returns.
    QCOMPARE(QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData()),
        translation);
}

void tst_EmbeddedTranslations::japaneseUnitTexts_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("singular") << 1.0 << "1 バイト";
    // 4.0 makes the product a double, 4398046511104 plus one, a value too large for int. The row
    // expects the extra byte to leave no trace in the text.
    QTest::newRow("plural") << 4.0 * 1024 * 1024 * 1024 * 1024 + 1 << "4 テラバイト";
}

// A formatter made once the translations are installed speaks their language.
void tst_EmbeddedTranslations::japaneseUnitTexts()
{
    QFETCH(double, bytes);
    const TUlkNumberFormatter formatter(TUlkNumberFormatter::LongUnits, -1);
    QTEST(formatter.format(bytes), "text");
}

QTEST_GUILESS_MAIN(tst_EmbeddedTranslations)
#include "tst_embeddedtranslations.moc"
