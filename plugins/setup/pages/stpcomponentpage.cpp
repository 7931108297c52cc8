/*
 * Builds and runs the component chooser: build makes a heading, a one-column check list and a
 * message, and reload fills the list from the setup manager's interactive handlers, each as a
 * check item below a heading item for its group. The list's items are paired with their handlers
 * in m_items, which selectedCount reads to enable Next and commit reads to enable or disable each
 * handler. reload runs before itemChanged is connected, so filling the list never reaches
 * selectionChanged. Without a manager or without a selectable handler, prepare requests the
 * following pages and returns false.
 */
#include "stpcomponentpage.h"

#include "stphandler.h"
#include "stplistview.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "ulkframe.h"
#include "ulkpixmap.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulksubstitute.h"
#include "ulktexthelpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// Edge in pixels of the handler icons, handed to the list's setIconSize.
constexpr int PictureSize = 32;

} // namespace

TStpComponentPage::TStpComponentPage(TUlkPluginAction *action)
    : TStpPage(action, QStringLiteral("StpComponentPage"),
        tr("Please choose components for {product} {version} {variant}"), "StpBrowsePage")
{ }

TStpComponentPage::~TStpComponentPage() = default;

QString TStpComponentPage::title() const
{
    return stpManagerTitle(
        tr("Please choose components for {product} {version} {variant}"), setupManager());
}

void TStpComponentPage::requestPages()
{
    TStpManager *manager = setupManager();
    // With page names A and B the next pages become A, B, StpListPage, so the run still follows
    // the handlers' pages; with no names they stay at StpBrowsePage from the constructor.
    const QStringList names = manager ? manager->pageNames() : QStringList();
    if (!names.isEmpty())
        setNextPages(names + QStringList { QStringLiteral("StpListPage") });
    TUlkPluginPage::requestPages();
}

QString TStpComponentPage::sideBarImageName() const
{
    TStpManager *manager = setupManager();
    return manager ? manager->sidebarPath(TStpManager::SidebarLookup::ComponentPage) : QString();
}

int TStpComponentPage::selectedCount() const
{
    TStpManager *manager = setupManager();
    if (!manager)
        return 0;
    int count = 0;
    // Only handlers that have an item can count, so a non-interactive handler never does, whatever
    // its own enabled state.
    for (int index = 0; index < manager->handlerCount(); ++index) {
        const QTreeWidgetItem *item = itemOf(manager->handlerAt(index));
        if (item && item->checkState(0) == Qt::Checked)
            ++count;
    }
    return count;
}

QTreeWidgetItem *TStpComponentPage::itemOf(const TStpHandler *handler) const
{
    for (const SItem &entry : m_items) {
        if (entry.handler == handler)
            return entry.item;
    }
    return nullptr;
}

bool TStpComponentPage::prepare()
{
    TStpManager *manager = setupManager();
    // Next starts disabled; showing enables it once at least one box is on.
    action()->enableNext(false);
    if (manager && manager->selectableCount() != 0)
        return true;
    requestPages();
    return false;
}

QString TStpComponentPage::chooserValue(const QString &key, const QString &defaultValue) const
{
    TStpManager *manager = setupManager();
    if (!manager)
        return defaultValue;
    // Texts come from the manager's "chooser" component; without a manager the default is used as
    // given.
    return manager->componentValue(QStringLiteral("chooser"), key, defaultValue);
}

bool TStpComponentPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *layout = stpNewMainLayout(frame);
    const QString heading = chooserValue(QStringLiteral("heading"),
        tr("Please choose which components you would like Setup to install"));
    m_headingLabel = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        ulkSubstituteParameters(heading, plugin()), QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(m_headingLabel);

    m_handlerList = new TStpListView(frame, "handlerlist");
    m_handlerList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_handlerList->setColumnCount(1);
    m_handlerList->setHeaderLabels({ QStringLiteral("items") });
    m_handlerList->setSortingEnabled(false);
    m_handlerList->header()->hide();
    m_handlerList->setIconSize(QSize(PictureSize, PictureSize));
    layout->addWidget(m_handlerList);

    m_messageLabel = stpNewTextLabel(frame, QStringLiteral("methodMsg"),
        chooserValue(QStringLiteral("message"), tr("Choose components from the list above.")),
        QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(m_messageLabel);

    reload();
    // Filling the list is no choice of the user's.
    connect(m_handlerList, &QTreeWidget::itemChanged, this, &TStpComponentPage::selectionChanged);
    return true;
}

void TStpComponentPage::reload()
{
    TStpManager *manager = setupManager();
    if (!manager || !m_handlerList)
        return;
    m_items.clear();
    m_groups.clear();
    // Walking backwards while inserting at row 0 keeps manager order: handlers 0, 1, 2 are
    // inserted as 2, then 1, then 0, ending as 0, 1, 2. A group's heading is made at its
    // highest-numbered handler, so headings end up ordered by where each group's last handler
    // stands.
    for (int index = manager->handlerCount() - 1; index >= 0; --index) {
        TStpHandler *handler = manager->handlerAt(index);
        if (!handler->isInteractive())
            continue;
        // A box starts on when its handler is idle.
        const bool on = handler->isIdle();
        const STP::eStatus status = handler->status();
        QString group = handler->group();
        if (group.isEmpty())
            group = QStringLiteral("all");
        auto *item = new QTreeWidgetItem(QStringList { handler->displayName() });
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        // A null picture name leaves the item without an icon.
        const QString picture = stpStatusImageName(status, TStpUncheckedPicture::None);
        if (!picture.isNull())
            item->setIcon(0, ulkLoadPixmap(picture));
        groupItem(group)->insertChild(0, item);
        m_items.append({ handler, item });
    }
}

// Made once per group, at the top of the list.
QTreeWidgetItem *TStpComponentPage::groupItem(const QString &group)
{
    QTreeWidgetItem *item = m_groups.value(group);
    if (item)
        return item;
    item = new QTreeWidgetItem(QStringList { group });
    // Without a check box, the heading has no state that selectedCount or commit could read.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    item->setIcon(0, ulkLoadPixmap(QStringLiteral("setup_box.png")));
    m_handlerList->insertTopLevelItem(0, item);
    item->setExpanded(true);
    m_groups.insert(group, item);
    return item;
}

bool TStpComponentPage::showing()
{
    if (TUlkPluginManager *owner = manager())
        owner->changeButtonCaption(TUlkPluginManager::CloseButton, tr("Cancel"));
    emit enableBack(false);
    // Reflects the boxes as they stand now, for example when the page is shown again.
    emit enableNext(selectedCount() > 0);
    return true;
}

bool TStpComponentPage::shown()
{
    emit background(false);
    return true;
}

bool TStpComponentPage::hiding()
{
    return true;
}

void TStpComponentPage::start()
{ }

void TStpComponentPage::commit()
{
    TStpManager *manager = setupManager();
    if (!manager)
        return;
    for (int index = manager->handlerCount() - 1; index >= 0; --index) {
        TStpHandler *handler = manager->handlerAt(index);
        // Handlers without an item, the non-interactive ones, keep their enabled state.
        if (const QTreeWidgetItem *item = itemOf(handler))
            handler->enable(item->checkState(0) == Qt::Checked);
    }
}

void TStpComponentPage::selectionChanged(QTreeWidgetItem *)
{
    // Every item change, including a check box toggle, recounts from scratch.
    emit enableNext(selectedCount() > 0);
}
