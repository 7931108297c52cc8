#ifndef SETUPFIXTURE_H
#define SETUPFIXTURE_H

#include "../foundation/xmltree.h"
#include "stpmanager.h"
#include "ulkxmlelement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

// The "setup" element of a description given as text, for the manager to
// take over; the rest of the document is freed.
inline TUlkXmlNode *parseDescription(const QString &document)
{
    const auto container = newContainer();
    container->read(document);
    return container->takeChild(QStringLiteral("setup"));
}

// Fills {dir} with the directory given, {appdir} and {app} with the test
// program's directory and file name.
inline QString fillPaths(QString text, const QString &dir)
{
    const QString app = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return text.replace(QStringLiteral("{dir}"), dir)
        .replace(QStringLiteral("{appdir}"), QCoreApplication::applicationDirPath())
        .replace(QStringLiteral("{app}"), app);
}

#endif
