#include "ulktranslationfiles.h"

#include "ulklog.h"
#include "ulktrustedread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <algorithm>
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

// Qt reads a translation loaded from memory in place: the bytes are a base
// of the translator, so they go only after it.
struct TranslationBytes
{
    QByteArray bytes;
};

class ReadTranslator : private TranslationBytes, public QTranslator
{
public:
    bool loadBytes(QByteArray data, const QString &directory)
    {
        bytes = std::move(data);
        return load(
            reinterpret_cast<const uchar *>(bytes.constData()), int(bytes.size()), directory);
    }
};

// The application owns its translators, so they go with it at the end.
bool install(std::unique_ptr<ReadTranslator> translator)
{
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    translator.release()->setParent(QCoreApplication::instance());
    return true;
}

// The file itself, as the file rule lets it be read; a refused one is
// passed over with a log line.
bool installFile(const QString &path)
{
    QString fault;
    std::optional<QByteArray> data = ulkReadTrustedFile(path, fault);
    if (!fault.isNull())
        ulkLogInstance()->error(
            QStringLiteral("Refusing translation file %1: %2").arg(path, fault));
    if (!data)
        return false;
    auto translator = std::make_unique<ReadTranslator>();
    return translator->loadBytes(std::move(*data), QFileInfo(path).path())
        && install(std::move(translator));
}

// The file Qt's translator loader would take for the name: with ".qm", then
// as it stands, then cut back at its last "_" or "." step by step, so that a
// language-only file can serve.
QString translationFile(QString name, const QString &directory)
{
    const QString prefix = directory + QLatin1Char('/');
    for (;;) {
        for (const QString &candidate : { prefix + name + QStringLiteral(".qm"), prefix + name }) {
            const QFileInfo file(candidate);
            if (file.isReadable() && file.isFile())
                return candidate;
        }
        const qsizetype cut
            = std::max(name.lastIndexOf(QLatin1Char('_')), name.lastIndexOf(QLatin1Char('.')));
        if (cut <= 0)
            return QString();
        name.truncate(cut);
    }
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
        if (installFile(l10n.absoluteFilePath(name)))
            ulkLog(QStringLiteral("   ... %1").arg(name));
        else
            ulkLog(QStringLiteral("   ... %1 could not be loaded.").arg(name));
    }
}

bool ulkLoadTranslation(const QString &locale, const QString &library, const QString &directory)
{
    const QString fileName = QStringLiteral("%1.%2.qm").arg(libraryBaseName(library), locale);
    const QString l10n = translationDirectory(directory);
    const QString file = isPlainName(fileName) ? translationFile(fileName, l10n) : QString();
    if (!file.isNull() && installFile(file)) {
        ulkLog(QStringLiteral("loading translation:%1 ").arg(fileName));
        return true;
    }
    ulkLog(QStringLiteral("**** Could not load translation:%1 in %2").arg(fileName, l10n));
    return false;
}
