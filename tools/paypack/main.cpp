// paypack: appends a payload archive to an installer program.

#include "memmanage.h"
#include "packoptions.h"
#include "tpayload.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

void complain(const QString &text)
{
    fprintf(stderr, "paypack: %s\n", text.toLocal8Bit().constData());
}

bool addGroups(TPayload &payload, const PackOptions &options)
{
    for (const PackOptions::Group &group : options.groups) {
        if (!payload.addGroup(group.name, group.directory, group.parent, group.mode, 0)) {
            complain(payload.lastError() == 1005
                    ? QStringLiteral("group \"%1\" is given twice").arg(group.name)
                    : QStringLiteral("could not add group \"%1\"").arg(group.name));
            return false;
        }
    }
    return true;
}

bool addFiles(TPayload &payload, const PackOptions &options)
{
    for (const PackOptions::File &file : options.files) {
        if (!payload.addFile(file.name, file.path, file.group, 0)) {
            complain(payload.lastError() == 1005
                    ? QStringLiteral("file \"%1\" is given twice").arg(file.name)
                    : QStringLiteral("could not add file \"%1\"").arg(file.name));
            return false;
        }
    }
    return true;
}

// Opened without blocking and checked first, so that a FIFO cannot stall
// the tool.
bool openRegularFile(QFile *file)
{
    const int fd
        = open(QFile::encodeName(file->fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        complain(QStringLiteral("cannot read custom data file \"%1\": %2")
                     .arg(file->fileName(), QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        complain(QStringLiteral("cannot read custom data file \"%1\": not a regular file")
                     .arg(file->fileName()));
        return false;
    }
    if (file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    close(fd);
    complain(QStringLiteral("cannot read custom data file \"%1\"").arg(file->fileName()));
    return false;
}

bool putCustomData(TPayload &payload, const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    QFile file(fileName);
    if (!openRegularFile(&file))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() > INT_MAX / 2) {
        complain(QStringLiteral("cannot read custom data file \"%1\"").arg(fileName));
        return false;
    }
    auto *buffer = static_cast<unsigned char *>(pay_checked_alloc(size_t(bytes.size())));
    if (!buffer) {
        complain(QStringLiteral("out of memory"));
        return false;
    }
    memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    payload.putCustomData(buffer, int(bytes.size()));
    return true;
}

int pack(const PackOptions &options)
{
    TPayload payload("pAyLodE");
    // The stub is a path here, not a name to look up along the search path.
    payload.setStubFile(QFileInfo(options.stub).absoluteFilePath());
    payload.setSearchPath(options.searchPath);
    if (!addGroups(payload, options) || !addFiles(payload, options)
        || !putCustomData(payload, options.customData))
        return kFailed;
    if (!payload.write(options.output)) {
        complain(QStringLiteral("could not write \"%1\"").arg(options.output));
        return kFailed;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    PackOptions options;
    // Read after the application has taken its own options out of argv.
    const QString error = readPackOptions(argc - 1, argv + 1, &options);
    if (!error.isNull()) {
        complain(error);
        fprintf(stderr, "Try \"paypack --help\".\n");
        return kUsageError;
    }
    if (options.help) {
        fputs(packUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    return pack(options);
}
