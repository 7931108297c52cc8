/*
 * Resolves a picture name to an image by searching, in order: images set or decoded earlier, then
 * a file, then the installed collections in install order. An absolute name is read as given,
 * while a relative one is tried in each folder of the file path. Images from collections are
 * cached under their collection's id, so removing the collection drops them; images set directly
 * carry an empty id and stay. Files are read through ulkReadTrustedFile on every find, since they
 * are not cached.
 */
#include "ulkpictureregistry.h"

#include "ulklog.h"
#include "ulktrustedread.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

std::optional<QImage> ulkReadPictureFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing or unreadable file gives nullopt without logging, so the search moves on to the
    // next place.
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    QString fault;
    const std::optional<QByteArray> data = ulkReadTrustedFile(path, fault);
    // A fault means the read was refused; it is logged as an error and treated like a missing
    // file.
    if (!fault.isNull()) {
        ulkLogInstance()->error(QStringLiteral("Refusing picture file %1: %2").arg(path, fault));
        return std::nullopt;
    }
    // Bytes that do not decode still yield a value, a null image, so find and fromFilePath stop at
    // this file.
    return data ? QImage::fromData(*data) : QImage();
}

void TUlkPictureRegistry::setImage(const QString &name, const QImage &image)
{
    m_decoded.insert(name, Decoded { image, QString() });
}

QStringList TUlkPictureRegistry::filePath() const
{
    return m_filePath;
}

void TUlkPictureRegistry::setFilePath(const QStringList &folders)
{
    m_filePath = folders;
}

bool TUlkPictureRegistry::installCollection(const QString &id, const Collection &collection)
{
    const auto same = [&id](const Installed &installed) { return installed.id == id; };
    // Ids are unique: a second collection under an id already in use is refused, and the first one
    // stays.
    if (std::any_of(m_collections.begin(), m_collections.end(), same))
        return false;
    m_collections.push_back(Installed { id, collection });
    return true;
}

bool TUlkPictureRegistry::removeCollection(const QString &id)
{
    const auto same = [&id](const Installed &installed) { return installed.id == id; };
    const auto found = std::find_if(m_collections.begin(), m_collections.end(), same);
    if (found == m_collections.end())
        return false;
    m_collections.erase(found);
    // Set images carry an empty id, so only the images this collection supplied are dropped.
    m_decoded.removeIf([&id](const auto &entry) { return entry.value().collectionId == id; });
    return true;
}

std::optional<QImage> TUlkPictureRegistry::find(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const auto decoded = m_decoded.constFind(name);
    // The cache is checked first, so an image set with setImage hides a file of the same name.
    if (decoded != m_decoded.constEnd())
        return decoded->image;
    // Only a relative name is looked up on the picture path.
    const std::optional<QImage> file
        = name.startsWith(QLatin1Char('/')) ? ulkReadPictureFile(name) : fromFilePath(name);
    if (file)
        return file;
    return fromCollections(name);
}

std::optional<QImage> TUlkPictureRegistry::fromFilePath(const QString &name) const
{
    for (const QString &folder : m_filePath) {
        // Folders are tried in list order, and the first one yielding a value wins.
        const std::optional<QImage> image = ulkReadPictureFile(QDir(folder).filePath(name));
        if (image)
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> TUlkPictureRegistry::fromCollections(const QString &name)
{
    for (const Installed &installed : m_collections) {
        const QImage image = installed.collection(name);
        // A collection signals that it lacks the name by returning a null image.
        if (image.isNull())
            continue;
        m_decoded.insert(name, Decoded { image, installed.id });
        return image;
    }
    return std::nullopt;
}

TUlkPictureRegistry &ulkPictureRegistry()
{
    // There is one registry per process, made on first use.
    static TUlkPictureRegistry registry;
    return registry;
}

TUlkPictureRegistry::Collection ulkResourcePictureCollection(const QString &folder)
{
    return [folder](const QString &name) {
        // The listing is read on every call, so files added to the folder later are found.
        const QDir dir(folder);
        // Names are matched against the listing so that no name reaches
        // outside the folder.
        if (!dir.entryList(QDir::Files).contains(name, Qt::CaseSensitive))
            return QImage();
        return QImage(dir.filePath(name));
    };
}
