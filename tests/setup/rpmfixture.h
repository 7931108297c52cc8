#ifndef RPMFIXTURE_H
#define RPMFIXTURE_H

#include "../foundation/environmentguard.h"
#include "stpmanager.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>

// Installs real packages, built here by rpmbuild, with the real rpm into a
// root and a database of each test's own; HOME points into the test's
// directory, so neither the machine's database nor the user's files are
// touched. A test class derives from it: Qt Test runs its initTestCase,
// init and cleanup as the test's own.
class RpmFixture : public QObject
{
    Q_OBJECT

public:
    // Where the case's files lie: in root's own directory, in a shared one
    // where another user adds files, or in the payload's private work
    // directory, another user's files outside it.
    enum CasePlace { RootOnly, Shared, Payload };

    // How a run in a child process ended.
    struct ChildRun
    {
        // 0 installed, 1 failed, 10 when the child could not be prepared,
        // anything else when it went otherwise.
        int code;
        QString reason;
    };

    struct Run
    {
        TStpManager::RunResult result;
        QStringList warnings;
        QList<QVariantList> progress;
        int aborted;
    };

private slots:
    // Builds the packages once.
    void initTestCase();
    // A case directory with an empty root and database.
    void init();
    void cleanup();

protected:
    // A description with one rpm component, run by a fresh manager.
    void describe(const QString &children, const QString &topLevel = QString());
    Run run();
    // Runs the component in a child process, once prepare, run there first,
    // answers true: so that a mount namespace or the environment changed
    // there go with it.
    ChildRun runInChild(const std::function<bool()> &prepare);
    // Runs the component: installed without a failure reason when the fault
    // is empty, else failed with a reason that holds it.
    void expectOutcome(const QString &fault);
    QString rpmOptions() const;
    int rpm(const QString &arguments);
    void copyPackage(const QString &name);
    // The case's directory as a shared sticky one, where any user may add files.
    void shareTheCaseDirectory();
    // The case's directory as the place says; answers the directory another
    // user's files go to.
    QString placeTheCase(CasePlace place);
    void giveToNobody(const QString &name);
    // A file of the case's directory, another user's when the owner is
    // nobody. Those the helpers name may lie elsewhere by an absolute path.
    void writeFile(const QString &name, const QByteArray &content, bool nobodys = false);

    QTemporaryDir m_dir;
    EnvironmentGuard m_environment;
    QString m_packages;
    std::unique_ptr<QTemporaryDir> m_case;
    std::unique_ptr<QTemporaryDir> m_outside;
    std::unique_ptr<TStpManager> m_manager;
};

// The spec of a package of the name with one file, the extra lines in its
// preamble.
QByteArray spec(const char *name, const char *extra);

// The test's own rpm command lines quote their paths.
QStringList words(const QString &text);

// A mount namespace of the caller's own, whose mounts reach no other
// process. False where that is not allowed.
bool ownMountNamespace();

#endif
