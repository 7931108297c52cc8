/*
 * Builds user messages in one pass. The raw text is logged, translated in the chosen context, has
 * its brace names filled from the node and plugin, and then has its white space cleaned with the
 * flags. messageAt first fetches the node's text at a path for the current locale code. The node
 * and plugin pointers are kept exactly as given.
 */
#include "ulkmessagefactory.h"

#include "ulklocale.h"
#include "ulklog.h"
#include "ulksubstitute.h"
#include "ulktexthelpers.h"
#include "ulktranslate.h"
#include "ulkxmlpath.h"

TUlkMessageFactory::TUlkMessageFactory(
    TUlkPluginBase *plugin, TUlkXmlNode *node, const QString &context, int flags, bool recurse)
    : m_node(node)
    , m_plugin(plugin)
    , m_context(context)
    , m_flags(flags)
    , m_recurse(recurse)
{ }

TUlkMessageFactory::TUlkMessageFactory(const TUlkMessageFactory &other)
    : QObject()
    , m_node(other.m_node)
    , m_plugin(other.m_plugin)
    , m_context(other.m_context)
    , m_flags(other.m_flags)
    , m_recurse(other.m_recurse)
{ }

TUlkMessageFactory &TUlkMessageFactory::operator=(const TUlkMessageFactory &other)
{
    m_node = other.m_node;
    m_plugin = other.m_plugin;
    m_context = other.m_context;
    m_flags = other.m_flags;
    m_recurse = other.m_recurse;
    return *this;
}

TUlkMessageFactory::~TUlkMessageFactory() = default;

QString TUlkMessageFactory::messageAt(const QString &path)
{
    // The locale code is read on every call, so a changed code takes effect at once.
    return message(localizedText(path), QString());
}

QString TUlkMessageFactory::localizedText(const QString &path)
{
    return ulkXmlLocalizedText(m_node, path, ulkLocaleCode());
}

QString TUlkMessageFactory::message(const QString &text, const QString &context)
{
    ulkLog(QStringLiteral("MESSAGE: %1").arg(text));
    const QString chosen = context.isNull() ? m_context : context;
    // Translation comes before substitution, so the lookup sees the text as written, with its
    // names still in braces rather than filled-in values.
    const QString translated = chosen.isEmpty() ? text : ulkTranslate(chosen, text);
    // Cleaning runs last, so white space brought in by substituted values is cleaned as well.
    return ulkCleanWhiteSpace(ulkSubstitute(translated, m_node, m_plugin, m_recurse), m_flags);
}

QString TUlkMessageFactory::message(const QString &text)
{
    // This passes an empty context rather than a null one, so message skips translation instead of
    // using m_context.
    return message(text, QStringLiteral(""));
}

TUlkXmlNode *TUlkMessageFactory::node() const
{
    return m_node;
}

void TUlkMessageFactory::setNode(TUlkXmlNode *node)
{
    m_node = node;
}

TUlkPluginBase *TUlkMessageFactory::plugin() const
{
    return m_plugin;
}

void TUlkMessageFactory::setPlugin(TUlkPluginBase *plugin)
{
    m_plugin = plugin;
}

int TUlkMessageFactory::flags() const
{
    return m_flags;
}

void TUlkMessageFactory::setFlags(int flags)
{
    m_flags = flags;
}

QString TUlkMessageFactory::context() const
{
    return m_context;
}

void TUlkMessageFactory::setContext(const QString &context)
{
    m_context = context;
}
