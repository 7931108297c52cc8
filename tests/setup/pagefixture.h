#ifndef PAGEFIXTURE_H
#define PAGEFIXTURE_H

#include "../payload/packedarchive.h"
#include "installfixture.h"
#include "ulkframe.h"

#include <QFile>
#include <QString>

// The setup plugin of the install fixture, with a frame to build one of its
// pages into and the description read from a file.
class PageFixture
{
public:
    // The payload is packed onto a stub; without archive the plugin has none.
    bool makePlugin(const PackedArchive *archive = nullptr)
    {
        QString file;
        if (archive) {
            file = install.path(QStringLiteral("setup.bin"));
            if (archive->write(file) != 0)
                return false;
        }
        install.makePlugin(file);
        return true;
    }

    // Written where the plugin does not look by itself, and read as the
    // manager reads any description.
    bool describe(const QString &document)
    {
        QFile file(install.path(QStringLiteral("described/setup.xml")));
        if (!QDir().mkpath(install.path(QStringLiteral("described")))
            || !file.open(QIODevice::WriteOnly) || file.write(document.toUtf8()) < 0)
            return false;
        file.close();
        install.setupManager()->setConfigPath(file.fileName());
        return install.setupManager()->isConfigured();
    }

    TStpInstallAction *action() const
    {
        return install.action();
    }

    template <typename Page> Page *page(const char *name) const
    {
        return qobject_cast<Page *>(install.action()->findPage(QLatin1String(name)));
    }

    bool build(TUlkPluginPage *page)
    {
        if (!page->build(&frame))
            return false;
        frame.resize(400, 300);
        frame.show();
        return true;
    }

    InstallFixture install;
    // Gone before the pages, which hold no widgets in their destructors.
    TUlkFrame frame;
};

#endif
