#ifndef CURRENTDIRECTORYGUARD_H
#define CURRENTDIRECTORYGUARD_H

#include <QDir>
#include <QString>

// Puts the working directory back after a test that moves it.
class CurrentDirectoryGuard
{
public:
    CurrentDirectoryGuard() = default;
    CurrentDirectoryGuard(const CurrentDirectoryGuard &) = delete;
    CurrentDirectoryGuard &operator=(const CurrentDirectoryGuard &) = delete;

    ~CurrentDirectoryGuard()
    {
        QDir::setCurrent(m_saved);
    }

private:
    QString m_saved = QDir::currentPath();
};

#endif
