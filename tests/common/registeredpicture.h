#ifndef REGISTEREDPICTURE_H
#define REGISTEREDPICTURE_H

#include "ulkpictureregistry.h"
#include "ulkpixmap.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTest>

#include <optional>

// A picture a program carries, as the registry holds it and as the pixmap
// loader gives it to a window: the size and transparency it was drawn with,
// in 32 bits.
inline void verifyRegisteredPicture(const QString &name, const QSize &size, bool alpha)
{
    const std::optional<QImage> image = ulkPictureRegistry().find(name);
    QVERIFY2(image, qPrintable(name));
    QCOMPARE(image->size(), size);
    QCOMPARE(image->depth(), 32);
    QCOMPARE(image->hasAlphaChannel(), alpha);

    const QPixmap pixmap = ulkLoadPixmap(name);
    QCOMPARE(pixmap.size(), size);
    QCOMPARE(pixmap.hasAlphaChannel(), alpha);
}

#endif
