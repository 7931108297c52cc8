#ifndef ULKEXECUTABLELOCATOR_H
#define ULKEXECUTABLELOCATOR_H

#include "ulkfilelocator.h"

#include <QString>
#include <QStringList>

// What to look for, and what every executable found takes over.
struct SUlkExecutableSpec
{
    explicit SUlkExecutableSpec(const QString &name = QString(),
        const QString &processType = QString(), const QString &argumentTemplate = QString());

    // Without extension.
    QString name;
    QString processType;
    QString argumentTemplate;
};

// Finds every executable file of a name, bare or with the extension .sh, .pl
// or .py, in a list of directories, following symbolic links to the files
// they name.
class TUlkExecutableLocator : public TUlkFileLocator
{
    Q_OBJECT

public:
    TUlkExecutableLocator(TUlkFileList *list, const QString &name, QObject *parent = nullptr,
        const QString &objectName = QString());

    QString name() const;
    void setSpec(const SUlkExecutableSpec &spec);
    SUlkExecutableSpec *spec();

    // Directories separated by ":"; an empty entry is the current directory.
    // An empty list means $PATH, read at the first search.
    QString paths() const;
    void setPaths(const QString &paths);
    void setPaths(const QStringList &paths);

    // Kept for callers; the search does not read it.
    bool option() const;
    void setOption(bool option);

public slots:
    int search() override;

protected:
    // Executables take the process type and argument template of m_spec
    // where it has them.
    void found(TUlkFile *record) override;

private:
    bool consider(const QString &candidate);

    SUlkExecutableSpec m_spec;
    QString m_paths;
    bool m_option = false;
};

#endif
