/*
 * What setup pages share: a deleter that frees a whole XML tree for a unique_ptr, the lookup of
 * the setup manager through the page's plugin, and builders of a page's layout and labels.
 */
#include "stppagesupport.h"

#include "ulkplugin.h"
#include "ulkpluginpage.h"
#include "ulkxmlnode.h"

#include <QLabel>
#include <QVBoxLayout>

void SStpXmlTreeDeleter::operator()(TUlkXmlNode *node) const
{
    // The unique_ptr calls this on reset or destruction, so the node goes with everything below
    // it.
    ulkDeleteXmlTree(node);
}

TStpManager *stpSetupManager(const TUlkPluginPage *page)
{
    // A page without a plugin gives null instead of a lookup.
    const TUlkPlugin *plugin = page->plugin();
    if (!plugin)
        return nullptr;
    // The pointer held under "SetupManager" is cast without a check, so the plugin must store a
    // TStpManager there.
    return static_cast<TStpManager *>(plugin->pointerSymbol(QStringLiteral("SetupManager")));
}

QVBoxLayout *stpNewMainLayout(QWidget *frame)
{
    auto *layout = new QVBoxLayout(frame);
    layout->setObjectName(QStringLiteral("mainLayout"));
    // The same margins and spacing as stpNewPageLayout, so pages built either way line up.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    return layout;
}

QLabel *stpNewTextLabel(QWidget *parent, const QString &name, QSizePolicy::Policy horizontal,
    QSizePolicy::Policy vertical, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QSizePolicy policy(horizontal, vertical);
    // Copies the label's own height-for-width flag into the policy given, which would otherwise
    // drop it.
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    return label;
}
