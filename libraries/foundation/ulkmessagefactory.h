#ifndef ULKMESSAGEFACTORY_H
#define ULKMESSAGEFACTORY_H

#include <QObject>
#include <QString>

class TUlkPluginBase;
class TUlkXmlNode;

// Turns a text, or the text at a path in an XML document, into the message
// shown to the user: translated, with names in braces filled from the
// document and the plugin object, and with its white space cleaned. Neither
// node nor plugin is owned; either may be null.
class TUlkMessageFactory : public QObject
{
    Q_OBJECT

public:
    // The flags are those of ulkCleanWhiteSpace.
    TUlkMessageFactory(
        TUlkPluginBase *plugin, TUlkXmlNode *node, const QString &context, int flags, bool recurse);
    // A copy carries the five settings, never a parent or a name.
    TUlkMessageFactory(const TUlkMessageFactory &other);
    TUlkMessageFactory &operator=(const TUlkMessageFactory &other);
    ~TUlkMessageFactory() override;

    // The localized text at the path, translated with the factory's context.
    virtual QString messageAt(const QString &path);
    // The text at the path below the node in the user's locale.
    virtual QString localizedText(const QString &path);
    // A null context means the factory's own; an empty one, no translation.
    virtual QString message(const QString &text, const QString &context);
    // For texts already translated by their caller.
    virtual QString message(const QString &text);

    TUlkXmlNode *node() const;
    void setNode(TUlkXmlNode *node);
    TUlkPluginBase *plugin() const;
    void setPlugin(TUlkPluginBase *plugin);
    int flags() const;
    void setFlags(int flags);
    QString context() const;
    void setContext(const QString &context);

private:
    TUlkXmlNode *m_node;
    TUlkPluginBase *m_plugin;
    QString m_context;
    int m_flags;
    bool m_recurse;
};

#endif
