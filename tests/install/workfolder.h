#ifndef WORKFOLDER_H
#define WORKFOLDER_H

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A folder of its own for an installer run as a child process: its home is
// "home" (settings in "home/.config"), its private runtime directory
// "runtime" and its only temporary directory "tmp".
class WorkFolder
{
public:
    WorkFolder();

    QString path() const;
    QString path(const QString &name) const;

    // The child's environment: on the offscreen platform, with the wizard
    // driver (wizarddriver.cpp) going through the pages.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
};

#endif
