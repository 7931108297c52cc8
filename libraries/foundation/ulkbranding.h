#ifndef ULKBRANDING_H
#define ULKBRANDING_H

#include <QPixmap>
#include <QString>

// The product line the program was installed for, "tqa" or "hyl", or an empty
// tag. The "brand" parameter decides; otherwise the tag remembered for the
// application directory, else one guessed from that directory's path or from
// its entries, which is then remembered. Without a tag every call tries again.
QString ulkBrandingTag();

// Forgets the tag, so that the next call determines it again (for tests).
void ulkResetBrandingTag();

// The picture "<tag>_<name>" when there is one, else the picture itself. A name
// that already carries the tag is loaded as it is.
QPixmap ulkLoadBrandedPixmap(const QString &name);

#endif
