#include "ulktranslate.h"

#include <QCoreApplication>

QString ulkTranslate(const QString &context, const QString &text)
{
    if (text.isEmpty())
        return text;
    const QByteArray key = text.toUtf8();
    const QString translated
        = QCoreApplication::translate(context.toUtf8().constData(), key.constData());
    // Qt answers the decoded key when no translator knows the text; hand back the
    // original so that nothing is lost to the round trip.
    return translated == QString::fromUtf8(key) ? text : translated;
}
