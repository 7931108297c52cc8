/*
 * Base class for one wizard page: it holds a title, text, a side-bar image key, the names of the
 * pages it requests next, last-page and implicit flags, and a lazily assigned id. Its lifecycle
 * hooks succeed or do nothing by default, for subclasses to override. Progress, cancel and request
 * calls go through the owning action to the manager, and do nothing when the page has no action.
 */
#include "ulkpluginpage.h"

#include "ulkframe.h"
#include "ulkplugin.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulksubstitute.h"
#include "ulktexthelpers.h"

namespace {

// Shared by every page; it starts at 1 so that 0 can mean "no id yet".
int nextStackId = 1;

} // namespace

TUlkPluginPage::TUlkPluginPage(TUlkPluginAction *action, const QString &objectName,
    const QString &title, const char *nextPages)
    : TUlkPluginBase(action)
    , m_action(action)
    , m_title(title)
{
    setObjectName(objectName);
    // "disk;;net" gives ["disk", "net"]; empty pieces are dropped.
    if (nextPages)
        m_nextPages = QString::fromUtf8(nextPages).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

TUlkPluginPage::~TUlkPluginPage() = default;

QString TUlkPluginPage::paramName() const
{
    if (!m_action)
        return TUlkPluginBase::paramName();
    // The action's parameter path, a slash, then this page's path name.
    return QStringLiteral("%1/%2").arg(m_action->paramName(), pathName());
}

TUlkPluginManager *TUlkPluginPage::manager() const
{
    return m_action ? m_action->manager() : nullptr;
}

QString TUlkPluginPage::imageName() const
{
    return m_imageName;
}

QString TUlkPluginPage::title() const
{
    // Parameters are substituted from the owning plugin, which is null without an action.
    return ulkCleanWhiteSpace(ulkSubstituteParameters(m_title, plugin()), 1);
}

QString TUlkPluginPage::text() const
{
    return m_text;
}

TUlkPluginAction *TUlkPluginPage::action() const
{
    return m_action;
}

TUlkPlugin *TUlkPluginPage::plugin() const
{
    return m_action ? m_action->plugin() : nullptr;
}

TUlkFrame *TUlkPluginPage::frame() const
{
    return m_frame;
}

void TUlkPluginPage::requestPages()
{
    if (!m_nextPages.isEmpty())
        requestPages(m_nextPages);
}

void TUlkPluginPage::requestPages(const QStringList &pages)
{
    // Passes this page as requester, so dropRequests(this) can withdraw exactly these requests.
    if (m_action)
        m_action->addRequest(pages, this);
}

void TUlkPluginPage::dropRequests()
{
    if (m_action)
        m_action->dropRequests(this);
}

QStringList TUlkPluginPage::nextPages() const
{
    return m_nextPages;
}

void TUlkPluginPage::setNextPages(const QStringList &pages)
{
    m_nextPages = pages;
}

bool TUlkPluginPage::hasNextPages() const
{
    return !m_nextPages.isEmpty();
}

bool TUlkPluginPage::isLastPage() const
{
    return m_lastPage;
}

bool TUlkPluginPage::isImplicit() const
{
    return m_implicit;
}

// The raw name is a key into the plugin's values.
QString TUlkPluginPage::sideBarImageName() const
{
    const TUlkPlugin *owner = plugin();
    // Looks the raw name up in the plugin's values; without a plugin the raw name itself is
    // returned.
    return owner ? owner->value(m_imageName) : m_imageName;
}

void TUlkPluginPage::setText(const QString &text)
{
    m_text = text;
}

void TUlkPluginPage::setTitle(const QString &title)
{
    m_title = title;
}

void TUlkPluginPage::setImageName(const QString &name)
{
    m_imageName = name;
}

int TUlkPluginPage::id()
{
    // Assigned on the first call, so ids follow the order in which pages are first asked; setId(0)
    // makes the next call take a fresh one.
    if (m_id == 0)
        m_id = nextStackId++;
    return m_id;
}

void TUlkPluginPage::setId(int id)
{
    m_id = id;
}

bool TUlkPluginPage::prepare()
{
    return true;
}

bool TUlkPluginPage::build(TUlkFrame *frame)
{
    // The frame learns its page before the page keeps the frame; a null frame clears it.
    if (frame)
        frame->setPage(this);
    m_frame = frame;
    return true;
}

bool TUlkPluginPage::showing()
{
    return true;
}

bool TUlkPluginPage::shown()
{
    return true;
}

void TUlkPluginPage::visible()
{ }

bool TUlkPluginPage::hiding()
{
    return true;
}

void TUlkPluginPage::relax()
{ }

void TUlkPluginPage::commit()
{ }

void TUlkPluginPage::setLastPage(bool last)
{
    m_lastPage = last;
}

void TUlkPluginPage::setFocus()
{ }

void TUlkPluginPage::setImplicit(bool implicit)
{
    m_implicit = implicit;
}

void TUlkPluginPage::cancel()
{
    // Asks the manager to shut down the window, rather than cancel the action.
    if (TUlkPluginManager *owner = manager())
        owner->doShutdown();
}

void TUlkPluginPage::progressBegin(const char *member)
{
    // This page is the receiver, so the member must be one of its slots; the manager calls it
    // after 1 ms.
    if (TUlkPluginManager *owner = manager())
        owner->progressBegin(this, member);
}

void TUlkPluginPage::progressEnd(const char *member)
{
    if (TUlkPluginManager *owner = manager())
        owner->progressEnd(this, member);
}

void TUlkPluginPage::progressMessage(const QString &message)
{
    if (TUlkPluginManager *owner = manager())
        owner->progressMessage(message);
}

void TUlkPluginPage::progressRange(int minimum, int maximum)
{
    if (TUlkPluginManager *owner = manager())
        owner->progressRange(minimum, maximum);
}

void TUlkPluginPage::progressUpdate(int value)
{
    if (TUlkPluginManager *owner = manager())
        owner->progressUpdate(value);
}
