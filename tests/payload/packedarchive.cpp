/*
 * Turns the archive contents into real files and packs them with the library's writer. write()
 * first puts the stub and each file's data under the work directory. It then registers groups and
 * files on a new handle, using the stub file and the sources directory as the search path, and
 * writes the package. The first non-zero library code stops the work and is returned. build()
 * reads the written package back.
 */
#include "packedarchive.h"

#include "filetree.h"
#include "memmanage.h"
#include "payloadfixture.h"
#include "paywriter.h"

#include <QFile>

#include <cstring>
#include <sys/stat.h>

PackedArchive::PackedArchive(const QString &workDirectory)
    : m_work(workDirectory)
{ }

PackedArchive &PackedArchive::setStub(const QByteArray &stub, mode_t mode)
{
    m_stubMode = mode;
    return ArchiveContents::setStub(stub);
}

QString PackedArchive::sources() const
{
    return m_work + QStringLiteral("/sources");
}

QString PackedArchive::stubPath() const
{
    return m_work + QStringLiteral("/stub");
}

bool PackedArchive::writeSources() const
{
    // -1 marks a failure to write the sources, before the library has been called at all.
    if (!writeFile(stubPath(), m_stub, m_stubMode))
        return false;
    for (const File &file : m_files) {
        // Looked up as the library does, with "\\" read as "/".
        const QString path = QString::fromUtf8(file.path.isEmpty() ? file.name : file.path)
                                 .replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The file's mode is set on the source file itself, since pay_add_file is given no mode.
        if (!writeFile(sources() + '/' + path, file.data, file.mode))
            return false;
    }
    return true;
}

int PackedArchive::write(const QString &output) const
{
    if (!writeSources())
        return -1;
    const PayHandlePtr handle = newHandle();
    pay_set_stub_file(handle.get(), payPath(stubPath()).get());
    pay_set_search_path(handle.get(), payPath(sources()).get());
    for (const Group &group : m_groups) {
        const int code = pay_add_group(handle.get(), payText(group.name).get(),
            payText(group.directory).get(), payText(group.parent).get(), group.mode, 0);
        if (code != 0)
            return code;
    }
    for (const File &file : m_files) {
        const int code = pay_add_file(handle.get(), payText(file.name).get(),
            payText(file.path).get(), payText(file.group).get(), 0);
        if (code != 0)
            return code;
    }
    if (!m_custom.isEmpty()) {
        // The custom bytes are copied into a buffer from pay_checked_alloc and handed to the
        // handle; this code does not free that buffer.
        auto *custom = static_cast<unsigned char *>(pay_checked_alloc(size_t(m_custom.size())));
        memcpy(custom, m_custom.constData(), size_t(m_custom.size()));
        pay_set_custom_data(handle.get(), custom, int(m_custom.size()));
    }
    return pay_write_package(handle.get(), payPath(output).get());
}

QByteArray PackedArchive::build() const
{
    const QString output = m_work + QStringLiteral("/packed");
    QFile file(output);
    // Any non-zero code or an unreadable output gives an empty array, so the caller cannot tell
    // which step failed.
    if (write(output) != 0 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
