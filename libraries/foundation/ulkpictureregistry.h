#ifndef ULKPICTUREREGISTRY_H
#define ULKPICTUREREGISTRY_H

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Where pictures are found by name. A name is answered by the first of: a
// picture already decoded, the file of an absolute name, a file in one of the
// folders of the picture path (none by default), the collections in the order
// they were installed. A picture taken from a collection is kept decoded.
class TUlkPictureRegistry
{
public:
    // Answers a null image for a name the collection does not hold.
    using Collection = std::function<QImage(const QString &name)>;

    void setImage(const QString &name, const QImage &image);

    QStringList filePath() const;
    void setFilePath(const QStringList &folders);

    // A second installation under the same id keeps the first one.
    bool installCollection(const QString &id, const Collection &collection);
    // The pictures decoded from the collection go with it.
    bool removeCollection(const QString &id);

    // No value when nothing knows the name; a null image when a file of that
    // name exists but does not decode.
    std::optional<QImage> find(const QString &name);

private:
    struct Installed
    {
        QString id;
        Collection collection;
    };
    struct Decoded
    {
        QImage image;
        QString collectionId;
    };

    std::optional<QImage> fromFilePath(const QString &name) const;
    std::optional<QImage> fromCollections(const QString &name);

    QHash<QString, Decoded> m_decoded;
    QStringList m_filePath;
    std::vector<Installed> m_collections;
};

TUlkPictureRegistry &ulkPictureRegistry();

// The picture of a file; no value when there is no readable file of that
// name, a null image when it does not decode. Running as root, a file outside
// the private directories that fails the file rule is passed over with a log
// line (ulkReadTrustedFile).
std::optional<QImage> ulkReadPictureFile(const QString &path);

// The pictures of a resource folder, each by its file name exactly as written.
TUlkPictureRegistry::Collection ulkResourcePictureCollection(const QString &folder);

#endif
