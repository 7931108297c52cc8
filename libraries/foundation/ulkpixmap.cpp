/*
 * Turns a name into a pixmap by one of two routes: a name beginning "PNG:" is decoded in place
 * from the hexadecimal digits after that prefix, and any other non-empty name is looked up in the
 * picture registry. Each route logs what it does and answers a null pixmap on any failure, so a
 * caller only needs to test isNull().
 */
#include "ulkpixmap.h"

#include "ulklog.h"
#include "ulkpictureregistry.h"
#include "ulktexthelpers.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace {

// Names are logged cut to this many characters, since an inline PNG name carries a whole picture
// as text.
constexpr qsizetype ShownNameLength = 64;

// Gives the value of one hexadecimal digit in either case, or -1 for any other character; for
// example 'b' and 'B' both give 11.
int hexDigitValue(QChar digit)
{
    const char16_t code = digit.unicode();
    if (code >= u'0' && code <= u'9')
        return code - u'0';
    if (code >= u'a' && code <= u'f')
        return code - u'a' + 10;
    if (code >= u'A' && code <= u'F')
        return code - u'A' + 10;
    return -1;
}

// Pairs are taken from the front, so a last unpaired digit is dropped. Any
// other character makes the whole text unreadable rather than shifting the
// pairs after it.
std::optional<QByteArray> bytesFromHex(const QString &digits)
{
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (qsizetype at = 0; at < digits.size(); at += 2) {
        const int high = hexDigitValue(digits.at(at));
        if (high < 0)
            return std::nullopt;
        // With an odd count the last high digit is checked but not stored, so "41a" gives the
        // single byte 0x41 and "4" gives no bytes.
        if (at + 1 == digits.size())
            break;
        const int low = hexDigitValue(digits.at(at + 1));
        if (low < 0)
            return std::nullopt;
        // high * 16 + low stays within 0 to 255, so the cast to char keeps the whole byte.
        bytes.append(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

QPixmap inlinePixmap(const QString &name)
{
    ulkLog(QStringLiteral("Loading PNG..."));
    // The text after the four-character prefix goes through ulkCleanWhiteSpace before pairing,
    // because bytesFromHex rejects any character that is not a digit.
    const std::optional<QByteArray> bytes = bytesFromHex(ulkCleanWhiteSpace(name.mid(4), 2));
    QImage image;
    // Unreadable digits and data that does not decode as PNG end the same way, with one failure
    // line in the log.
    if (!bytes || !image.loadFromData(*bytes, "PNG")) {
        ulkLog(QStringLiteral("Failed loading PNG..."));
        return QPixmap();
    }
    ulkLog(QStringLiteral("Done loading PNG..."));
    return QPixmap::fromImage(image);
}

QPixmap registeredPixmap(const QString &name)
{
    // No value means no source knew the name; a found image can still be null when its file did
    // not decode, and then the pixmap is null too.
    const std::optional<QImage> image = ulkPictureRegistry().find(name);
    if (!image) {
        ulkLog(QStringLiteral("Could not find pixmap: %1").arg(name.left(ShownNameLength)));
        return QPixmap();
    }
    const QPixmap pixmap = QPixmap::fromImage(*image);
    if (pixmap.isNull())
        ulkLog(QStringLiteral("ImageDrag decoded a null image"));
    return pixmap;
}

} // namespace

QPixmap ulkLoadPixmap(const QString &name)
{
    ulkLog(QStringLiteral("ulkLoadPixmap: %1").arg(name.left(ShownNameLength)));
    // The inline form is tested first, so such a name never reaches the registry.
    if (name.startsWith(QLatin1String("PNG:")))
        return inlinePixmap(name);
    if (name.isEmpty())
        return QPixmap();
    return registeredPixmap(name);
}
