#include "ulktrustedread.h"

#include "ulkdescriptorhelpers.h"
#include "ulkfiledescriptor.h"
#include "ulkfiletrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace {

// Made before main, so that it is still there for a removal on the way out
// of an exit().
QStringList privateDirectories;

QString cleanAbsolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whoever placed a FIFO at the name must not hold the reading up, checked or
// not.
bool openFile(QFile &file, QString &fault)
{
    const QString name = file.fileName();
    TUlkFileDescriptor descriptor(ulkFileRuleApplies(name)
            ? ulkOpenTrustedFile(name, fault)
            : ::open(QFile::encodeName(name).constData(), ulkFileReadFlags));
    return descriptor.openFile(file, QIODevice::ReadOnly);
}

} // namespace

void ulkAddPrivateDirectory(const QString &path)
{
    privateDirectories.append(cleanAbsolutePath(path));
}

void ulkRemovePrivateDirectory(const QString &path)
{
    privateDirectories.removeOne(cleanAbsolutePath(path));
}

bool ulkIsInPrivateDirectory(const QString &fileName)
{
    const QString path = cleanAbsolutePath(fileName);
    for (const QString &directory : std::as_const(privateDirectories)) {
        if (path.startsWith(directory + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool ulkFileRuleApplies(const QString &fileName)
{
    return geteuid() == 0 && !ulkIsInPrivateDirectory(fileName);
}

std::optional<QByteArray> ulkReadTrustedFile(const QString &fileName, QString &fault)
{
    fault = QString();
    QFile file(fileName);
    if (!openFile(file, fault))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}
