#include "ulktranslationfiles.h"

#include "ulklog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <memory>

namespace {

QString translationDirectory(const QString &directory)
{
    return QStringLiteral("%1/l10n").arg(directory.isEmpty() ? QStringLiteral(".") : directory);
}

// Names end up in file names and in a name filter: one that could leave the
// translation directory or widen the match is not taken.
bool isPlainName(const QString &name)
{
    static const QString special = QStringLiteral("/\\*?[");
    for (const QChar c : name) {
        if (special.contains(c))
            return false;
    }
    return true;
}

QString libraryBaseName(const QString &library)
{
    if (!library.startsWith(QLatin1String("lib")))
        return library;
    QString base = library.mid(3);
    if (base.endsWith(QLatin1String(".so")))
        base.chop(3);
    return base;
}

// The application owns its translators, so they go with it at the end.
bool install(std::unique_ptr<QTranslator> translator)
{
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release()->setParent(QCoreApplication::instance());
    return true;
}

// The listed file itself, not a stand-in of a similar name.
bool installExactFile(const QString &path)
{
    auto translator = std::make_unique<QTranslator>();
    const QString none = QStringLiteral("");
    return translator->load(path, QString(), none, none) && install(std::move(translator));
}

} // namespace

void ulkLoadAllTranslations(const QString &locale, const QString &directory)
{
    const QDir l10n(translationDirectory(directory));
    ulkLog(QStringLiteral("loading translations for %1 from %2").arg(locale, l10n.path()));
    if (!isPlainName(locale)) {
        ulkLogInstance()->error(QStringLiteral("Not a locale code: %1").arg(locale));
        return;
    }
    const QStringList names = l10n.entryList({ QStringLiteral("*.%1.qm").arg(locale) },
        QDir::AllEntries | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        if (installExactFile(l10n.absoluteFilePath(name)))
            ulkLog(QStringLiteral("   ... %1").arg(name));
        else
            ulkLog(QStringLiteral("   ... %1 could not be loaded.").arg(name));
    }
}

bool ulkLoadTranslation(const QString &locale, const QString &library, const QString &directory)
{
    const QString fileName = QStringLiteral("%1.%2.qm").arg(libraryBaseName(library), locale);
    const QString l10n = translationDirectory(directory);
    auto translator = std::make_unique<QTranslator>();
    if (isPlainName(fileName) && translator->load(fileName, l10n)
        && install(std::move(translator))) {
        ulkLog(QStringLiteral("loading translation:%1 ").arg(fileName));
        return true;
    }
    ulkLog(QStringLiteral("**** Could not load translation:%1 in %2").arg(fileName, l10n));
    return false;
}
