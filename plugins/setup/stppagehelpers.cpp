/*
 * Small builders that the setup pages share: titles filled from the manager, the page layout,
 * wrapped labels and red messages. Each widget is made with the parent given, which then owns it.
 */
#include "stppagehelpers.h"

#include "stpmanager.h"
#include "ulksubstitute.h"
#include "ulktexthelpers.h"

#include <QLabel>
#include <QVBoxLayout>

QString stpManagerTitle(const QString &text, TStpManager *manager)
{
    // Parameters are substituted before white space is folded, so white space brought in by a
    // substituted value is folded too.
    return ulkCleanWhiteSpace(ulkSubstituteParameters(text, manager), 1);
}

QVBoxLayout *stpNewPageLayout(QWidget *frame)
{
    auto *layout = new QVBoxLayout(frame);
    layout->setObjectName(QStringLiteral("mainLayout"));
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    return layout;
}

QLabel *stpNewTextLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Copies the label's current height-for-width flag into the new policy, which would otherwise
    // drop it.
    policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    label->setSizePolicy(policy);
    return label;
}

QString stpRedMessage(const QString &text)
{
    // Escaping makes markup show as written: "a<b" becomes "a&lt;b" inside the font tag.
    return QStringLiteral("<font color=red>%1</font>").arg(text.toHtmlEscaped());
}
