/*
 * Tests the settings helpers against the INI store that ulkOpenSettings() opens: how names map to
 * store keys, null versus empty values, writes that are not persisted, where the store lives, and
 * the log entry for a failed write. Values are checked through ulkReadSetting and through a
 * separate QSettings on the same file.
 */
#include "privatesettings.h"
#include "ulklog.h"
#include "ulksettings.h"

#include <QDir>
#include <QSettings>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keyOfName_data();
    void keyOfName();
    void missingReadsNullEmptyReadsEmpty();
    void notPersistentLeavesStoreAlone();
    void storeLivesInConfigHome();
    void failedWriteIsLogged();

private:
    QString m_storeFile;
};

void tst_Settings::initTestCase()
{
    m_storeFile = ulkOpenSettings()->fileName();
    // An entry written by hand with nothing after "=".
    QVERIFY(QDir().mkpath(QFileInfo(m_storeFile).path()));
    QFile file(m_storeFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opening with WriteOnly truncates the store; handEmpty is later read back as empty but not
    // null.
    file.write("[ckvw]\nglobal\\handEmpty=\n");
}

void tst_Settings::keyOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("storeKey");

    // A plain name lands below ckvw/global, a leading slash gives the key without that slash, the
    // empty name gives the group key itself, and a dot is kept.
    QTest::newRow("plain name") << "x"
                                << "ckvw/global/x";
    QTest::newRow("absolute name") << "/abs/y"
                                   << "abs/y";
    QTest::newRow("empty name") << ""
                                << "ckvw/global";
    QTest::newRow("dotted name") << "a.b"
                                 << "ckvw/global/a.b";
}

// The store is read back through a separate settings object on the same
// file, as another program would see it.
void tst_Settings::keyOfName()
{
    QFETCH(QString, name);
    QFETCH(QString, storeKey);

    const QString value = QStringLiteral("value of ") + name;
    // Written with persistence on, so the value must reach the file.
    ulkWriteSetting(name, value, true);
    QCOMPARE(ulkReadSetting(name), value);
    QSettings independent(m_storeFile, QSettings::IniFormat);
    QCOMPARE(independent.value(storeKey).toString(), value);
}

void tst_Settings::missingReadsNullEmptyReadsEmpty()
{
    // Missing keys, plain or absolute, read as null.
    QVERIFY(ulkReadSetting("missing").isNull());
    QVERIFY(ulkReadSetting("/no/such/key").isNull());

    const QString handEmpty = ulkReadSetting("handEmpty");
    QVERIFY(!handEmpty.isNull());
    QVERIFY(handEmpty.isEmpty());

    // Writing null or empty alike stores a value that reads back as empty, not null.
    for (const QString &value : { QString(), QStringLiteral("") }) {
        ulkWriteSetting("written empty", value, true);
        const QString writtenEmpty = ulkReadSetting("written empty");
        QVERIFY(!writtenEmpty.isNull());
        QVERIFY(writtenEmpty.isEmpty());
    }
}

void tst_Settings::notPersistentLeavesStoreAlone()
{
    // With persistence off, the value is neither read back nor found in the file.
    ulkWriteSetting("transient", "1", false);
    QVERIFY(ulkReadSetting("transient").isNull());
    QSettings independent(m_storeFile, QSettings::IniFormat);
    QVERIFY(!independent.contains("ckvw/global/transient"));
}

void tst_Settings::storeLivesInConfigHome()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(m_storeFile.startsWith(configHome + QLatin1Char('/')));

    // However the program file is called, it reads the same store.
    const QString oldName = QCoreApplication::applicationName();
    // The name is restored at once; the store path must not depend on it.
    QCoreApplication::setApplicationName("renamed-installer");
    const QString renamedStore = ulkOpenSettings()->fileName();
    QCoreApplication::setApplicationName(oldName);
    QCOMPARE(renamedStore, m_storeFile);
}

void tst_Settings::failedWriteIsLogged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString logName = dir.filePath("log.txt");
    ulkLogInstance()->open(logName);

    // A store below a regular file cannot be written, even by root.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The user-scope path points below the plain file for one write, then is reset so later tests
    // use the normal store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("file/config"));
    ulkWriteSetting("lost", "1", true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome);
    ulkLogInstance()->close();

    QFile log(logName);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log names the full key with a leading slash, and no readable value is left behind.
    QVERIFY2(text.contains(" : ERROR Could not write setting /ckvw/global/lost to "), text);
    QVERIFY(ulkReadSetting("lost").isNull());
}

ULK_TEST_MAIN_PRIVATE_SETTINGS(tst_Settings)
#include "tst_settings.moc"
