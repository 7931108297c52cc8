/*
 * Tests TUlkExecutable, a file record that also carries a process type and arguments, and how it
 * makes its process through factories registered per type name. A record with a process type uses
 * that type's factory; without one, the file's base name picks the factory, so tool.sh reaches the
 * one for "tool". An unregistered type or base name still yields a process, but one with an empty
 * object name. Each case also checks the program path and the parent the process gets. Finally the
 * executable list must make TUlkExecutable records, refuse a second record for the same file and
 * keep arrival order.
 */
#include "ulkexecutable.h"
#include "ulkexecutablelist.h"
#include "ulkprocess.h"
#include "ulkprocessfactory.h"

#include <QTest>

#include <memory>

class tst_Executable : public QObject
{
    Q_OBJECT

private slots:
    void fields();
    void processByType_data();
    void processByType();
    void listMakesExecutables();
};

void tst_Executable::fields()
{
    TUlkExecutable executable(QStringLiteral("/x/tool.sh"), QStringLiteral("script"));
    QCOMPARE(executable.type(), 1000);
    QVERIFY(executable.isEnabled());
    QCOMPARE(executable.processType(), QStringLiteral("script"));
    QVERIFY(executable.extraString().isNull());
    QVERIFY(executable.details().isNull());

    // details() shows the arguments, not the description, unlike a plain TUlkFile, whose details
    // are its description.
    executable.setDescription(QStringLiteral("not the details"));
    executable.setArguments(QStringLiteral("-q {file}"));
    QCOMPARE(executable.details(), QStringLiteral("-q {file}"));
    executable.setExtraString(QStringLiteral("extra"));
    QCOMPARE(executable.extraString(), QStringLiteral("extra"));
}

namespace {

TUlkProcess *scriptFactory(const QString &program, QObject *parent)
{
    return new TUlkProcess(program, parent, QStringLiteral("made for script"));
}

TUlkProcess *toolFactory(const QString &program, QObject *parent)
{
    return new TUlkProcess(program, parent, QStringLiteral("made for tool"));
}

} // namespace

void tst_Executable::processByType_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("processType");
    QTest::addColumn<QString>("objectName");

    QTest::newRow("process type") << "/x/tool.sh"
                                  << "script"
                                  << "made for script";
    QTest::newRow("base name without a type") << "/x/tool.sh" << QString() << "made for tool";
    QTest::newRow("unregistered type") << "/x/tool.sh"
                                       << "other"
                                       << "";
    QTest::newRow("unregistered base name") << "/x/run.tool" << QString() << "";
}

void tst_Executable::processByType()
{
    QFETCH(QString, path);
    QFETCH(QString, processType);

    // Both types are unregistered before any check runs, so a failing row cannot leave factories
    // registered for the rows after it.
    ulkRegisterProcessType(QStringLiteral("script"), scriptFactory);
    ulkRegisterProcessType(QStringLiteral("tool"), toolFactory);
    const TUlkExecutable executable(path, processType);
    QObject parent;
    const TUlkProcess *process = executable.createProcess(&parent);
    ulkUnregisterProcessType(QStringLiteral("script"));
    ulkUnregisterProcessType(QStringLiteral("tool"));

    // Rows with no matching factory expect an empty objectName, since no factory named that
    // process.
    QTEST(process->objectName(), "objectName");
    QCOMPARE(process->program(), path);
    QCOMPARE(process->parent(), &parent);
}

void tst_Executable::listMakesExecutables()
{
    TUlkExecutableList list;
    QCOMPARE(list.metaObject()->className(), "TUlkExecutableList");
    std::unique_ptr<TUlkFile> record(list.newFile(QStringLiteral("/x/b")));
    const auto *executable = dynamic_cast<const TUlkExecutable *>(record.get());
    QVERIFY(executable);
    QVERIFY(executable->processType().isNull());
    // /x//b names the same file as the /x/b record made above, so no second record is returned.
    QCOMPARE(list.newFile(QStringLiteral("/x//b")), nullptr);

    // Unsorted: the order of arrival.
    std::unique_ptr<TUlkFile> first(list.newFile(QStringLiteral("/x/a")));
    // The record for /x/b arrived first and stays at index 0, so the new one is at 1.
    QCOMPARE(list.at(1), first.get());
}

QTEST_GUILESS_MAIN(tst_Executable)
#include "tst_executable.moc"
