#ifndef ULKPIXMAP_H
#define ULKPIXMAP_H

#include <QPixmap>
#include <QString>

// The picture of a name known to the picture registry, or of inline PNG data
// written as "PNG:" and hexadecimal digits (white space ignored). A picture
// that cannot be found or decoded is a null pixmap, with a log line saying why.
// Needs the GUI application object.
QPixmap ulkLoadPixmap(const QString &name);

#endif
