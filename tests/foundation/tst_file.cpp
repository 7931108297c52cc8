/*
 * Tests TUlkFile, a record for one path with a type code, an enabled flag, a comment and display
 * fields. The enabled flag and the comment are stored in settings under a key made from the
 * cleaned absolute path, with each slash, dot, semicolon and colon replaced by an underscore.
 * Setters write to the store at once, and stored values are read back when a record moves to a
 * path or calls loadSettings(). The tests cover name parts, key forms, how stored values combine
 * with a record's own state, and which fields copying and assignment carry over.
 */
#include "privatesettings.h"
#include "ulkfile.h"
#include "ulksettings.h"

class tst_File : public QObject
{
    Q_OBJECT

private slots:
    void nameParts();
    void settingsKeys_data();
    void settingsKeys();
    void storedSettingsApply_data();
    void storedSettingsApply();
    void settingsReadBackInTheSameRun();
    void copyAndAssignment();
};

void tst_File::nameParts()
{
    TUlkFile file(QStringLiteral("/d/archive.tar.gz"), 7, true);
    // The extension is everything after the first dot of the file name, and the base name is
    // everything before it.
    QCOMPARE(file.extension(), QStringLiteral("tar.gz"));
    QCOMPARE(file.baseName(), QStringLiteral("archive"));
    QCOMPARE(file.absFilePath(), QStringLiteral("/d/archive.tar.gz"));

    const TUlkFile relative(QStringLiteral("sub/../run.sh"), 7, true);
    // A relative path is made absolute against the current directory and cleaned, which drops
    // sub/.. and leaves run.sh.
    QCOMPARE(relative.absFilePath(), QDir::current().absoluteFilePath(QStringLiteral("run.sh")));

    QVERIFY(file.comment().isNull());
    QVERIFY(file.icon().isNull());
    QVERIFY(file.details().isNull());
    file.setDescription(QStringLiteral("an archive"));
    // For a plain record, details() is the description.
    QCOMPARE(file.details(), QStringLiteral("an archive"));
    QVERIFY(!file.queryA());
    QVERIFY(!file.queryB());
}

void tst_File::settingsKeys_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");

    QTest::newRow("dots and slashes") << "/opt/x/run.sh"
                                      << "_opt_x_run_sh";
    QTest::newRow("semicolon and colon") << "/opt/a;b:c.d"
                                         << "_opt_a_b_c_d";
    // The path is cleaned before mapping: /opt//y/./z/../tool becomes /opt/y/tool, and then
    // _opt_y_tool.
    QTest::newRow("cleaned absolute path") << "/opt//y/./z/../tool"
                                           << "_opt_y_tool";
}

void tst_File::settingsKeys()
{
    QFETCH(QString, path);
    QFETCH(QString, key);

    TUlkFile file(path, 1000, true);
    file.setEnabled(false);
    file.setComment(QStringLiteral("note"));
    // Each setter writes to the store at once, under the key plus _disable or _comment.
    QCOMPARE(ulkReadSetting(key + "_disable"), QStringLiteral("1"));
    QCOMPARE(ulkReadSetting(key + "_comment"), QStringLiteral("note"));
    QVERIFY(!file.isEnabled());
    QCOMPARE(file.comment(), QStringLiteral("note"));

    file.setEnabled(true);
    QCOMPARE(ulkReadSetting(key + "_disable"), QStringLiteral("0"));
    // The same value can also be read under the /ckvw/global/ prefix.
    QCOMPARE(ulkReadSetting("/ckvw/global/" + key + "_disable"), QStringLiteral("0"));
}

// What an earlier run left in the store, read by a record that moves to the
// path.
void tst_File::storedSettingsApply_data()
{
    QTest::addColumn<QString>("storedDisable");
    QTest::addColumn<QString>("storedComment");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("ownComment");
    QTest::addColumn<bool>("expectedEnabled");
    QTest::addColumn<QString>("expectedComment");

    const QString none;
    QTest::newRow("nothing stored") << none << none << true << none << true << none;
    QTest::newRow("disabled") << "1" << none << true << none << false << none;
    QTest::newRow("any non-zero disables") << "2" << none << true << none << false << none;
    // A stored 0 does not turn a disabled record back on, so stored values can only ever disable.
    QTest::newRow("stored 0 never enables") << "0" << none << false << none << false << none;
    QTest::newRow("comment fills a null one")
        << none << "stored" << true << none << true << "stored";
    QTest::newRow("comment fills an empty one")
        << none << "stored" << true << "" << true << "stored";
    // A stored comment fills only a null or empty own comment and never replaces a real one.
    QTest::newRow("own comment kept") << none << "stored" << true << "mine" << true << "mine";
}

void tst_File::storedSettingsApply()
{
    QFETCH(QString, storedDisable);
    QFETCH(QString, storedComment);
    QFETCH(bool, enabled);
    QFETCH(QString, ownComment);
    QFETCH(QString, expectedComment);

    // Each row builds its own path and key from its tag, with blanks turned into dashes, so one
    // row's stored values never reach another; for example, "disabled" gives /stored/disabled and
    // _stored_disabled.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString path = "/stored/" + tag;
    const QString key = "_stored_" + tag;
    if (!storedDisable.isNull())
        ulkWriteSetting(key + "_disable", storedDisable, true);
    if (!storedComment.isNull())
        ulkWriteSetting(key + "_comment", storedComment, true);

    TUlkFile file("/elsewhere/" + tag, 1000, enabled);
    if (!ownComment.isNull())
        file.setComment(ownComment);
    // Moving the record to the new path is the step that reads the stored settings for it.
    file.setFileName(path);

    QCOMPARE(file.path(), path);
    QTEST(file.isEnabled(), "expectedEnabled");
    QCOMPARE(file.comment(), expectedComment);
    // Null and empty are kept apart here, so comment() must also match the expected value in being
    // null.
    QCOMPARE(file.comment().isNull(), expectedComment.isNull());
}

void tst_File::settingsReadBackInTheSameRun()
{
    TUlkFile first(QStringLiteral("/same/run/tool"), 1000, true);
    first.setEnabled(false);
    first.setComment(QStringLiteral("remembered"));

    TUlkFile second(QStringLiteral("/same/run/tool"), 1000, true);
    // A newly made record does not read the store on its own; only loadSettings() brings in what
    // first wrote.
    QVERIFY(second.isEnabled());
    QVERIFY(second.comment().isNull());
    second.loadSettings();
    QVERIFY(!second.isEnabled());
    QCOMPARE(second.comment(), QStringLiteral("remembered"));
}

void tst_File::copyAndAssignment()
{
    TUlkFile original(QStringLiteral("/c/original"), 3, false);
    original.setComment(QStringLiteral("comment"));
    original.setIcon(QStringLiteral("icon.png"));
    original.setDescription(QStringLiteral("description"));
    original.setFirstExtraFlag(true);
    original.setSecondExtraFlag(true);

    // A copy takes the path, type, comment, enabled state and second flag, but not the first flag,
    // the icon or the description.
    const TUlkFile copy(original);
    QCOMPARE(copy.path(), original.path());
    QCOMPARE(copy.type(), 3);
    QCOMPARE(copy.comment(), QStringLiteral("comment"));
    QVERIFY(!copy.isEnabled());
    QVERIFY(copy.secondExtraFlag());
    QVERIFY(!copy.firstExtraFlag());
    QVERIFY(copy.icon().isNull());
    QVERIFY(copy.description().isNull());

    TUlkFile target(QStringLiteral("/c/target"), 9, true);
    target.setIcon(QStringLiteral("target.png"));
    target.setDescription(QStringLiteral("target description"));
    // Assignment takes the same identity fields, but the target keeps its own icon and description
    // and ends with both flags unset.
    target = original;
    QCOMPARE(target.path(), original.path());
    QCOMPARE(target.type(), 3);
    QCOMPARE(target.comment(), QStringLiteral("comment"));
    QVERIFY(!target.isEnabled());
    QCOMPARE(target.icon(), QStringLiteral("target.png"));
    QCOMPARE(target.description(), QStringLiteral("target description"));
    QVERIFY(!target.firstExtraFlag());
    QVERIFY(!target.secondExtraFlag());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_File)
#include "tst_file.moc"
