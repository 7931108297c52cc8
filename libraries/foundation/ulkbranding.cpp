/*
 * Decides the product-line tag and loads pictures for it. ulkBrandingTag reads the "brand" global
 * string once per run. Without it, the function tries a tag stored under a key made from the
 * application directory, then that directory's path, then the names of its entries. A tag found
 * this way is stored under the key, set as "brand" and kept in a static record, so later calls
 * return at once.
 */
#include "ulkbranding.h"

#include "ulkglobal.h"
#include "ulklog.h"
#include "ulkpixmap.h"
#include "ulksystemhelpers.h"

#include <QDir>
#include <QRegularExpression>

#include <vector>

namespace {

struct BrandRule
{
    QString tag;
    QRegularExpression pattern;
};

BrandRule brandRule(const char *tag, const char *pattern)
{
    return BrandRule { QLatin1String(tag), QRegularExpression(QLatin1String(pattern)) };
}

// Matched against the lower-case application directory: a directory whose
// name begins with a product word.
const std::vector<BrandRule> &pathRules()
{
    // Tried in order, and the first match wins. Each pattern needs a slash somewhere after the
    // word: /opt/<word>-2/bin matches, but a path whose last component begins with the word does
    // not.
    static const std::vector<BrandRule> rules {
        brandRule("tqa", "\\/taquarel.*\\/"),
        brandRule("hyl", "\\/hylodex.*\\/"),
        brandRule("hyl", "\\/hylmarin.*\\/"),
        brandRule("tqa", "\\/tessquor.*\\/"),
        brandRule("tqa", "\\/quaventis.*\\/"),
        brandRule("tqa", "\\/orvetta.*\\/"),
        brandRule("tqa", "\\/plenquar.*\\/"),
        brandRule("tqa", "\\/taqsuite.*\\/"),
    };
    return rules;
}

// Matched against the lower-case entries of the application directory.
const std::vector<BrandRule> &peerRules()
{
    // The entries are joined into one string, so a rule matches when any entry contains one of its
    // words; when entries of both kinds are present, the first rule's tag wins.
    static const std::vector<BrandRule> rules {
        brandRule("tqa", "taquarel|tessquor|quaventis|orvetta|plenquar|taqsuite"),
        brandRule("hyl", "hylodex"),
    };
    return rules;
}

// An empty tag means none is settled yet, so the directory search runs again on every call.
struct KeptTag
{
    bool initialised = false;
    QString tag;
};

KeptTag &keptTag()
{
    static KeptTag kept;
    return kept;
}

// For /opt/app the key is BrandingSuffix/!{BS}opt!{BS}app.
QString brandingKey(const QString &directory)
{
    return QStringLiteral("BrandingSuffix/")
        + QString(directory).replace(QLatin1Char('/'), QLatin1String("!{BS}"));
}

QString persistentTag(const QString &key)
{
    const QString tag = ulkGlobalString(key);
    if (!tag.isEmpty())
        ulkLog(QStringLiteral("reading persistent branding tag for key %1 = %2").arg(key, tag));
    return tag;
}

QString matchingTag(const std::vector<BrandRule> &rules, const QString &text, const QString &log)
{
    for (const BrandRule &rule : rules) {
        if (!rule.pattern.match(text).hasMatch())
            continue;
        ulkLog(log.arg(rule.tag, rule.pattern.pattern()));
        return rule.tag;
    }
    return QString();
}

QString tagFromPath(const QString &directory)
{
    return matchingTag(pathRules(), directory.toLower(),
        QStringLiteral("Determined branding tag from path: %1 = %2"));
}

QString tagFromPeers(const QString &directory)
{
    const QString entries = QDir(directory).entryList().join(QLatin1Char('/')).toLower();
    return matchingTag(
        peerRules(), entries, QStringLiteral("Determined branding tag from peers: %1 = %2"));
}

QString discoveredTag(const QString &key, const QString &directory)
{
    QString tag = persistentTag(key);
    if (tag.isEmpty())
        tag = tagFromPath(directory);
    if (tag.isEmpty())
        tag = tagFromPeers(directory);
    return tag;
}

} // namespace

QString ulkBrandingTag()
{
    KeptTag &kept = keptTag();
    if (!kept.initialised) {
        kept.initialised = true;
        kept.tag = ulkGlobalString(QStringLiteral("brand"));
    }
    if (!kept.tag.isEmpty())
        return kept.tag;
    // Without a known application directory there is no installation to
    // remember a tag for, and the working directory would be listed instead.
    const QString directory = ulkCachedAppPath();
    if (directory.isEmpty())
        return kept.tag;
    const QString key = brandingKey(directory);
    const QString tag = discoveredTag(key, directory);
    if (tag.isEmpty())
        return kept.tag;
    // Stored under the directory key, so a later search finds it through persistentTag before any
    // pattern is tried.
    ulkSetGlobalString(key, tag, true);
    ulkSetGlobalString(QStringLiteral("brand"), tag, false);
    kept.tag = tag;
    return kept.tag;
}

void ulkResetBrandingTag()
{
    keptTag() = KeptTag();
}

QPixmap ulkLoadBrandedPixmap(const QString &name)
{
    const QString tag = ulkBrandingTag();
    const QString prefix = tag + QLatin1Char('_');
    // An empty tag would make the prefix "_", so an untagged program loads the name unchanged,
    // just as "tqa_logo.png" is loaded unchanged under tag tqa.
    if (tag.isEmpty() || name.startsWith(prefix)) {
        ulkLog(QStringLiteral("Pixmap name already branded: %1").arg(name));
        return ulkLoadPixmap(name);
    }
    // Under tag tqa, "logo.png" is first tried as "tqa_logo.png", and "logo.png" itself is loaded
    // only when that picture is null.
    const QString branded = prefix + name;
    const QPixmap pixmap = ulkLoadPixmap(branded);
    if (!pixmap.isNull()) {
        ulkLog(QStringLiteral("Branded pixmap found: %1").arg(branded));
        return pixmap;
    }
    ulkLog(QStringLiteral("No branded pixmap found for: %1").arg(branded));
    return ulkLoadPixmap(name);
}
