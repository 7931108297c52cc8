/*
 * Searches a ":"-separated directory list for executables of one name. search tries each directory
 * with the bare name and with each extension. consider follows links, accepts only executable
 * regular files and asks the list for a record. found passes the record to the base class, then
 * copies the spec's process type and argument template onto it. search returns the number of
 * records made.
 */
#include "ulkexecutablelocator.h"

#include "ulkexecutable.h"
#include "ulkfilelist.h"
#include "ulklog.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QStringList &extensions()
{
    // The leading empty part, kept by KeepEmptyParts, stands for the bare name, so each directory
    // is tried as name, name.sh, name.pl and name.py.
    static const QStringList list
        = QStringLiteral("|.sh|.pl|.py").split(QLatin1Char('|'), Qt::KeepEmptyParts);
    return list;
}

// Each candidate keeps its own list of links followed: a link reached again
// through another directory or extension is no cycle.
QFileInfo followLinks(QFileInfo candidate)
{
    QStringList visited;
    while (candidate.isSymLink()) {
        const QFileInfo target(candidate.symLinkTarget());
        // Targets are compared in absolute form. When a link leads back to one already passed, the
        // walk stops and the current link is returned; its chain ends in no file, so consider
        // rejects it.
        if (visited.contains(target.absoluteFilePath())) {
            ulkLog(QStringLiteral("Found a symbolic link cycle. Ignoring: %1")
                       .arg(visited.join(QLatin1Char(' '))));
            break;
        }
        ulkLog(QStringLiteral("    %1 is a symbolic link to %2")
                   .arg(candidate.absoluteFilePath(), target.absoluteFilePath()));
        visited.append(candidate.absoluteFilePath());
        candidate = target;
    }
    return candidate;
}

} // namespace

SUlkExecutableSpec::SUlkExecutableSpec(
    const QString &name, const QString &processType, const QString &argumentTemplate)
    : name(name)
    , processType(processType)
    , argumentTemplate(argumentTemplate)
{ }

TUlkExecutableLocator::TUlkExecutableLocator(
    TUlkFileList *list, const QString &name, QObject *parent, const QString &objectName)
    : TUlkFileLocator(list, parent, objectName)
    , m_spec(name)
{ }

QString TUlkExecutableLocator::name() const
{
    return m_spec.name;
}

void TUlkExecutableLocator::setSpec(const SUlkExecutableSpec &spec)
{
    m_spec = spec;
}

SUlkExecutableSpec *TUlkExecutableLocator::spec()
{
    return &m_spec;
}

QString TUlkExecutableLocator::paths() const
{
    return m_paths;
}

void TUlkExecutableLocator::setPaths(const QString &paths)
{
    m_paths = paths;
}

void TUlkExecutableLocator::setPaths(const QStringList &paths)
{
    m_paths = paths.join(QLatin1Char(':'));
}

bool TUlkExecutableLocator::option() const
{
    return m_option;
}

void TUlkExecutableLocator::setOption(bool option)
{
    m_option = option;
}

int TUlkExecutableLocator::search()
{
    if (m_paths.isEmpty())
        m_paths = qEnvironmentVariable("PATH");
    int count = 0;
    // Empty entries are kept: "/bin::/usr/bin" also searches the current directory, as QDir("")
    // does.
    for (const QString &entry : m_paths.split(QLatin1Char(':'), Qt::KeepEmptyParts)) {
        const QDir directory(entry);
        ulkLog(QStringLiteral("Location: %1").arg(directory.absolutePath()));
        for (const QString &extension : extensions()) {
            if (consider(directory.filePath(m_spec.name + extension)))
                ++count;
        }
    }
    return count;
}

// A directory of the name is no executable, whatever its permissions.
bool TUlkExecutableLocator::consider(const QString &candidate)
{
    ulkLog(QStringLiteral("Path: %1").arg(QFileInfo(candidate).absoluteFilePath()));
    const QFileInfo file = followLinks(QFileInfo(candidate));
    if (!file.isFile() || !file.isExecutable())
        return false;
    ulkLog(QStringLiteral("*** Found: %1").arg(file.absoluteFilePath()));
    // newFile may answer null, as TUlkExecutableList's does for a path it already holds; such a
    // file is then not counted.
    TUlkFile *record = list() ? list()->newFile(file.absoluteFilePath()) : nullptr;
    if (!record)
        return false;
    // The icon is named after the searched name, not the file found: name "tool" gives "tool.png"
    // even for tool.sh.
    record->setIcon(QStringLiteral("%1.png").arg(m_spec.name));
    found(record);
    return true;
}

void TUlkExecutableLocator::found(TUlkFile *record)
{
    TUlkFileLocator::found(record);
    auto *executable = dynamic_cast<TUlkExecutable *>(record);
    if (!executable)
        return;
    if (!m_spec.processType.isEmpty())
        executable->setProcessType(m_spec.processType);
    if (!m_spec.argumentTemplate.isEmpty())
        executable->setArguments(m_spec.argumentTemplate);
}
