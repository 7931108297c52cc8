#include "embeddedtranslations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace {

// In installation order; the libraries without texts of their own have none.
const char *const translationFiles[] = {
    "ckvw.ja_JP.qm",
    "kvw_setup.ja_JP.qm",
    "kvwbase.ja_JP.qm",
    "kvwplugin.ja_JP.qm",
    "kvwui.ja_JP.qm",
};

// The application owns its translators, so they go with it at the end.
bool installEmbedded(const char *file)
{
    auto translator = std::make_unique<QTranslator>();
    const QString path = QStringLiteral(":/translations/") + QLatin1String(file);
    if (!translator->load(path) || !QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release()->setParent(QCoreApplication::instance());
    return true;
}

} // namespace

int installEmbeddedTranslations(const QString &localeCode)
{
    if (localeCode != QLatin1String("ja_JP"))
        return 0;
    int installed = 0;
    for (const char *file : translationFiles) {
        if (installEmbedded(file))
            ++installed;
    }
    return installed;
}
