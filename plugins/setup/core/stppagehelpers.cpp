/*
 * Helpers the setup pages share: they find the setup manager through the page's plugin, turn texts
 * with names in braces into what a page shows, build word-wrapped labels and a frame's main
 * layout, and pick the picture for a handler's state. None of them keeps state.
 */
#include "stppagehelpers.h"

#include "stp.h"
#include "stpmanager.h"
#include "ulkplugin.h"
#include "ulkpluginpage.h"
#include "ulksubstitute.h"
#include "ulktexthelpers.h"
#include "ulkxmlnode.h"

#include <QLabel>
#include <QVBoxLayout>

void SStpXmlTreeDeleter::operator()(TUlkXmlNode *node) const
{
    ulkDeleteXmlTree(node);
}

TStpManager *stpSetupManager(const TUlkPluginPage *page)
{
    const TUlkPlugin *plugin = page->plugin();
    if (!plugin)
        return nullptr;
    return static_cast<TStpManager *>(plugin->pointerSymbol(QStringLiteral("SetupManager")));
}

QString stpShownText(const QString &substituted)
{
    return ulkCleanWhiteSpace(ulkDropUnfilledNames(substituted), 1);
}

QString stpManagerTitle(const QString &text, TStpManager *manager)
{
    // Substitution comes first and the shown-text cleanup second, so a name the manager cannot
    // fill ends up as nothing rather than still in braces.
    return stpShownText(ulkSubstituteParameters(text, manager));
}

QLabel *stpNewTextLabel(QWidget *parent, const QString &name, const QString &text,
    QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QSizePolicy policy(horizontal, vertical);
    // setWordWrap has already marked the label's own policy as height-for-width. The new policy
    // would drop that mark, and a layout would then not give the wrapped text the height its width
    // needs.
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    return label;
}

QVBoxLayout *stpNewMainLayout(QWidget *frame)
{
    auto *layout = new QVBoxLayout(frame);
    layout->setObjectName(QStringLiteral("mainLayout"));
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    return layout;
}

QString stpRedMessage(const QString &text)
{
    return QStringLiteral("<font color=red>%1</font>").arg(text.toHtmlEscaped());
}

QString stpStatusImageName(int status, TStpUncheckedPicture unchecked)
{
    switch (status) {
    case STP::eStatusUnavailable:
    case STP::eStatusReady:
        return QStringLiteral("setup_uninstalled.png");
    case STP::eStatusInstalling:
        return QStringLiteral("setup_installing.png");
    case STP::eStatusPending:
        return QStringLiteral("setup_pending.png");
    case STP::eStatusOk:
        return QStringLiteral("setup_ok.png");
    case STP::eStatusFailed:
        return QStringLiteral("setup_fail.png");
    // Only the unchecked state depends on where it is shown. Any state past the listed cases gets
    // a null name, and so does Unchecked with None.
    case STP::eStatusUnchecked:
        return unchecked == TStpUncheckedPicture::Uninstalled
            ? QStringLiteral("setup_uninstalled.png")
            : QString();
    default:
        return QString();
    }
}
