/*
 * An action owns its pages, a map from page names to pages, and two request deques: pending and
 * served, each newest first. A search for the next page first lets the current page request pages,
 * or offers the first page when no page is current. It then takes pending requests one at a time,
 * resolving each name and asking the page to prepare. The current page's own next pages are tried
 * last. The requests taken are marked as served by the page found, and reopenRequests can return
 * them to pending. When the last living action is destroyed, the shared category data is
 * discarded.
 */
#include "ulkpluginaction.h"

#include "ulkcategory.h"
#include "ulkcategory_p.h"
#include "ulkexception.h"
#include "ulkframe.h"
#include "ulklog.h"
#include "ulkplugin.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"
#include "ulksubstitute.h"
#include "ulktranslate.h"
#include "ulkwaitcursor.h"

#include <QSet>

namespace {

// Counts actions constructed and not yet destroyed.
int livingActions = 0;

QList<const SUlkPluginPageRequest *> requestView(
    const std::deque<std::unique_ptr<SUlkPluginPageRequest>> &requests)
{
    // Raw pointers in the deque's order. Ownership stays with the deque.
    QList<const SUlkPluginPageRequest *> view;
    for (const auto &request : requests)
        view.append(request.get());
    return view;
}

} // namespace

// One next-page search. Requests it takes are served by the page it finds,
// or freed with it when it finds none. A page that refused is not asked again
// within the search, so next lists that lead round in a circle end it.
class TUlkPluginAction::Search
{
public:
    explicit Search(TUlkPluginAction &action)
        : m_action(action)
    { }

    TUlkPluginPage *run()
    {
        TUlkPluginPage *page = start();
        // Each pass takes one pending request. Once none are left, one final pass tries the
        // current page's next pages, so the loop always ends.
        while (!page) {
            takeNames();
            page = examineNames();
            if (!page && m_final)
                return nullptr;
        }
        serve(page);
        return page;
    }

private:
    // The current page hands on its next pages; an action not yet under way
    // offers its first page.
    TUlkPluginPage *start()
    {
        // The page under way is not itself a candidate; it only gets the chance to queue requests
        // before the search reads them.
        if (m_action.m_currentPage) {
            m_action.m_currentPage->requestPages();
            return nullptr;
        }
        if (m_action.m_pages.isEmpty())
            return nullptr;
        TUlkPluginPage *first = m_action.m_pages.first();
        // For a new action with pages A and B and nothing pending, A is offered. If A refuses, the
        // final pass has no current page and no names, so the search answers null.
        if (first->prepare())
            return first;
        m_refused.insert(first);
        return nullptr;
    }

    // The newest pending request, else for the last time the current page's
    // own next pages.
    void takeNames()
    {
        RequestList &pending = m_action.m_pending;
        if (!pending.empty()) {
            // The request now belongs to the search. If no page is found, it is destroyed along
            // with the Search and is no longer pending.
            m_taken.push_front(std::move(pending.front()));
            pending.pop_front();
            // Pending is kept newest first, so the latest request is tried before older ones.
            m_names = m_taken.front()->pages;
            m_final = false;
            return;
        }
        m_final = true;
        if (m_action.m_currentPage)
            m_names = m_action.m_currentPage->nextPages();
    }

    TUlkPluginPage *examineNames()
    {
        for (const QString &name : std::as_const(m_names)) {
            TUlkPluginPage *page = resolve(name);
            // A page that refused is skipped before prepare is called, so no page is prepared
            // again within one search after refusing.
            if (page && !m_refused.contains(page) && agrees(page))
                return page;
        }
        return nullptr;
    }

    bool agrees(TUlkPluginPage *page)
    {
        if (page->prepare())
            return true;
        ulkLog(QStringLiteral("Page %1 will not show").arg(page->objectName()));
        m_refused.insert(page);
        return false;
    }

    // A path through a plugin or action that does not exist names no page.
    TUlkPluginPage *resolve(const QString &name) const
    {
        if (!m_action.m_plugin)
            return nullptr;
        // findPage throws for a dotted path through a missing plugin or action. The error is
        // logged and the name is skipped instead of ending the search.
        try {
            return m_action.m_plugin->findPage(name);
        } catch (const TUlkException &exception) {
            ulkLogInstance()->error(QString::fromUtf8(exception.message()));
            return nullptr;
        }
    }

    void serve(TUlkPluginPage *page)
    {
        // Every request taken in this search is recorded as served by the page, even one whose
        // names did not lead to it. Popping from the front and pushing to the front keeps them in
        // the order they were taken from pending, ahead of older served requests.
        while (!m_taken.empty()) {
            std::unique_ptr<SUlkPluginPageRequest> request = std::move(m_taken.front());
            m_taken.pop_front();
            request->servedBy = page;
            m_action.m_served.push_front(std::move(request));
        }
    }

    const TUlkWaitCursor m_cursor;
    TUlkPluginAction &m_action;
    QStringList m_names;
    RequestList m_taken;
    QSet<TUlkPluginPage *> m_refused;
    // Set once pending is empty; a failed pass after that ends the search.
    bool m_final = false;
};

TUlkPluginAction::TUlkPluginAction(TUlkPlugin *plugin, const QString &name)
    : TUlkPluginBase(plugin)
    , m_plugin(plugin)
{
    setObjectName(name);
    // Every action starts in this category; setCategory also records the translated title.
    setCategory(QStringLiteral("Administrative Tasks"));
    ++livingActions;
}

TUlkPluginAction::~TUlkPluginAction()
{
    // Requests go first. The page lists are emptied before the pages are deleted, so neither list
    // holds a dangling pointer while deletion runs.
    m_pending.clear();
    const QList<TUlkPluginPage *> pages = m_pages;
    m_pages.clear();
    m_pageNames.clear();
    qDeleteAll(pages);
    if (--livingActions == 0)
        ulkDiscardCategories();
}

QString TUlkPluginAction::paramName() const
{
    const QString owner = m_plugin ? m_plugin->paramName() : QString();
    // For example, plugin "/qvkvw/net" and pathName "dns" give "/qvkvw/net/dns". With no plugin
    // the result is "/dns".
    return QStringLiteral("%1/%2").arg(owner, pathName());
}

TUlkPluginManager *TUlkPluginAction::manager() const
{
    return m_plugin ? m_plugin->manager() : nullptr;
}

QPixmap TUlkPluginAction::pixmap() const
{
    return m_pixmap;
}

QString TUlkPluginAction::title() const
{
    return m_title;
}

QString TUlkPluginAction::heading() const
{
    return m_heading;
}

QString TUlkPluginAction::description() const
{
    return m_description;
}

int TUlkPluginAction::pageCount() const
{
    return int(m_pages.size());
}

const QList<TUlkPluginPage *> &TUlkPluginAction::pages() const
{
    return m_pages;
}

TUlkPluginPage *TUlkPluginAction::findNextPage()
{
    TUlkPluginPage *page = Search(*this).run();
    if (page)
        ulkLog(QStringLiteral("Action next page: %1").arg(page->objectName()));
    else
        ulkLog(QStringLiteral("Could not find a new page"));
    return page;
}

QString TUlkPluginAction::sideBarImageName() const
{
    ulkLog(QStringLiteral("action sideBarImageName"));
    // While a page is current, its image takes precedence over the action's own.
    if (m_currentPage)
        return m_currentPage->sideBarImageName();
    ulkLog(QStringLiteral("... returning action image: %1").arg(m_sideBarImage));
    return m_sideBarImage;
}

int TUlkPluginAction::priority() const
{
    return m_priority;
}

bool TUlkPluginAction::hasMorePages() const
{
    // Before any page is current, this answers true even for an action with no pages. Any pending
    // request also counts as more, whatever it names.
    if (!m_pending.empty() || !m_currentPage)
        return true;
    return m_currentPage->hasNextPages();
}

bool TUlkPluginAction::isLastPage() const
{
    return m_currentPage && m_currentPage->isLastPage();
}

TUlkPluginPage *TUlkPluginAction::findPage(const QString &name) const
{
    // An undotted name is looked up only among this action's named pages. A dotted name goes to
    // the manager and may throw.
    if (!name.contains(QLatin1Char('.')))
        return m_pageNames.value(name);
    TUlkPluginManager *owner = manager();
    return owner ? owner->findPage(name) : nullptr;
}

TUlkPlugin *TUlkPluginAction::plugin() const
{
    return m_plugin;
}

TUlkPluginPage *TUlkPluginAction::currentPage() const
{
    return m_currentPage;
}

QString TUlkPluginAction::category() const
{
    return m_category;
}

// The title is the last part of the translated path.
void TUlkPluginAction::setCategory(const QString &key)
{
    m_category = key;
    const QString path
        = ulkSubstituteParameters(ulkTranslate(QStringLiteral("CategoryPaths"), key), m_plugin);
    // For example, a translated path "System/Network" gives the title "Network". An empty path
    // gives a null title.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ulkSetCategoryTitle(key, parts.isEmpty() ? QString() : parts.last());
}

bool TUlkPluginAction::shutdownOnFinish() const
{
    return m_shutdownOnFinish;
}

void TUlkPluginAction::setShutdownOnFinish(bool shutdown)
{
    m_shutdownOnFinish = shutdown;
}

bool TUlkPluginAction::addPage(TUlkPluginPage *page, int index)
{
    if (!page)
        return false;
    // An unnamed page cannot be found by name. A second page with a name already used replaces the
    // first in the map, but both stay in the list.
    if (!page->objectName().isEmpty())
        m_pageNames.insert(page->objectName(), page);
    // With 3 pages, index 3, 5 or -1 appends, and index 0 puts the page first.
    if (index < 0 || index > m_pages.size())
        m_pages.append(page);
    else
        m_pages.insert(index, page);
    return true;
}

bool TUlkPluginAction::removePage(TUlkPluginPage *page)
{
    if (!page)
        return false;
    // The name entry is removed only if it points to this page, so a page that took over the name
    // stays findable.
    if (m_pageNames.value(page->objectName()) == page)
        m_pageNames.remove(page->objectName());
    return m_pages.removeOne(page);
}

void TUlkPluginAction::addRequest(const QStringList &pages, TUlkPluginPage *requester)
{
    auto request = std::make_unique<SUlkPluginPageRequest>();
    request->pages = pages;
    request->requester = requester;
    // New requests go to the front, so searches try them first.
    m_pending.push_front(std::move(request));
}

bool TUlkPluginAction::reopenRequests(TUlkPluginPage *page)
{
    // Answers true whenever anything has been served, even if no served request led to this page.
    if (m_served.empty())
        return false;
    for (auto it = m_served.begin(); it != m_served.end();) {
        if ((*it)->servedBy != page) {
            ++it;
            continue;
        }
        (*it)->servedBy = nullptr;
        // Reopened requests go to the front of pending, so the next search tries them before
        // anything pending already.
        m_pending.push_front(std::move(*it));
        it = m_served.erase(it);
    }
    return true;
}

void TUlkPluginAction::dropRequests(TUlkPluginPage *page)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if ((*it)->requester == page)
            it = m_pending.erase(it);
        else
            ++it;
    }
}

QList<const SUlkPluginPageRequest *> TUlkPluginAction::pendingRequests() const
{
    return requestView(m_pending);
}

QList<const SUlkPluginPageRequest *> TUlkPluginAction::servedRequests() const
{
    return requestView(m_served);
}

bool TUlkPluginAction::initialize()
{
    // Only pending requests are cleared; served ones remain for reopenRequests.
    m_pending.clear();
    m_currentPage = nullptr;
    return true;
}

bool TUlkPluginAction::pageChanging(TUlkPluginPage *from, TUlkPluginPage *&to, bool forward)
{
    return m_plugin && m_plugin->pageChanging(from, to, forward);
}

void TUlkPluginAction::pageChanged(TUlkPluginPage *page)
{
    // The current page is recorded before the plugin is told, so code further down the chain sees
    // the new page.
    m_currentPage = page;
    if (m_plugin)
        m_plugin->pageChanged(page);
}

void TUlkPluginAction::cancel()
{
    if (m_currentPage)
        m_currentPage->cancel();
}

bool TUlkPluginAction::relax()
{
    // Iterates a copy, so a change to m_pages during relax does not disturb the loop.
    const QList<TUlkPluginPage *> pages = m_pages;
    for (TUlkPluginPage *page : pages)
        page->relax();
    m_pending.clear();
    m_currentPage = nullptr;
    return true;
}

void TUlkPluginAction::updatePriority()
{
    m_priority = 0;
}

void TUlkPluginAction::enableNext(bool enable)
{
    if (TUlkPluginManager *owner = manager())
        owner->enableNext(enable);
}

void TUlkPluginAction::enableBack(bool enable)
{
    if (TUlkPluginManager *owner = manager())
        owner->enableBack(enable);
}

bool TUlkPluginAction::buildPage(TUlkFrame *frame)
{
    TUlkPluginPage *page = frame ? frame->page() : nullptr;
    return page && page->build(frame);
}

bool TUlkPluginAction::finish()
{
    return m_shutdownOnFinish;
}

// The page jumped to is not asked whether it wants to show; the request for
// the whole path stays pending for later searches.
bool TUlkPluginAction::jump(const QString &path)
{
    const QStringList names = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return false;
    TUlkPluginPage *target = findPage(names.first());
    TUlkPluginManager *owner = manager();
    if (!target || !owner)
        return false;
    // For "a.b", target is this action's page "a". The request holds both names and is made by the
    // manager's current page, so dropRequests for that page would remove it.
    addRequest(names, owner->currentPage());
    TUlkPluginPage *offered = target;
    // A veto ends the jump but leaves the request pending.
    if (!pageChanging(m_currentPage, offered, true))
        return false;
    owner->nextPage(target);
    return true;
}

bool TUlkPluginAction::setPage(TUlkPluginPage *page)
{
    if (page && page->action() != this)
        return true;
    // A null page clears the current page and is passed on to the plugin.
    pageChanged(page);
    return true;
}
