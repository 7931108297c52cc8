/*
 * Runs the wizard's page stack. The constructor builds the home page's frame, and each other page
 * gets a frame the first time it is shown. Next and Back go through navigate, which filters clicks
 * in mayMove, runs one step at a time and queues a move a page asks for during a change. Showing a
 * page connects its signals and calls showing() and then shown(). Hiding calls hiding(),
 * disconnects the page and commits it on Next and on finishing, not on Back. Finishing a task
 * either returns to the home page or schedules shutdown for a later turn of the event loop.
 */
#include "ulkpluginwidget.h"

#include "ulkframe.h"
#include "ulkhomepage.h"
#include "ulklog.h"
#include "ulkpluginaction.h"
#include "ulkpluginmanager.h"
#include "ulkpluginpage.h"

#include <QAbstractButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <utility>

TUlkPluginWidget::TUlkPluginWidget(
    QWidget *parent, const char *name, Qt::WindowFlags flags, TUlkPluginManager *manager)
    : QStackedWidget(parent)
{
    // Empty flags leave the widget's default window flags.
    if (flags)
        setWindowFlags(flags);
    if (name)
        setObjectName(QString::fromUtf8(name));
    construct(manager);
}

TUlkPluginWidget::TUlkPluginWidget(QWidget *parent, const char *name, TUlkPluginManager *manager)
    : TUlkPluginWidget(parent, name, Qt::WindowFlags(), manager)
{
    // Only this constructor sets a plain, frameless style; the one that takes flags keeps
    // QStackedWidget's default.
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
}

void TUlkPluginWidget::construct(TUlkPluginManager *manager)
{
    if (!manager) {
        // Held in m_ownManager until the destructor, which first disconnects it through
        // setManager(nullptr).
        m_ownManager = std::make_unique<TUlkPluginManager>(nullptr, nullptr, 0);
        manager = m_ownManager.get();
    }
    // The home page is built and registered in m_frames here, so frameFor returns this frame for
    // it and never makes a second one.
    m_homePage = std::make_unique<TUlkHomePage>(this);
    auto *frame = new TUlkFrame(this, m_homePage.get());
    m_homePage->build(frame);
    addWidget(frame);
    m_frames.insert(m_homePage.get(), frame);
    connectPage(m_homePage.get());
    // The manager loads its plugins only after its signals are connected, so what it emits while
    // loading reaches the widget.
    setManager(manager, true);
}

// The plugins of the widget's own manager and their pages go while the frames
// they built into are still there.
TUlkPluginWidget::~TUlkPluginWidget()
{
    // Disconnecting first means nothing the manager emits while it is destroyed reaches this
    // widget's slots.
    setManager(nullptr);
    m_ownManager.reset();
    m_homePage.reset();
}

TUlkPluginManager *TUlkPluginWidget::manager() const
{
    return m_manager;
}

TUlkHomePage *TUlkPluginWidget::homePage() const
{
    return m_homePage.get();
}

QTreeWidgetItem *TUlkPluginWidget::firstTaskItem() const
{
    return m_homePage->firstTaskItem();
}

void TUlkPluginWidget::cancel()
{
    if (m_manager)
        m_manager->cancel();
}

void TUlkPluginWidget::next()
{
    // The text only names the button in the log lines mayMove writes.
    navigate(Move::Next, "Next");
}

void TUlkPluginWidget::back()
{
    navigate(Move::Back, "Back");
}

// A page that moves on while a page change runs, from its showing() for one,
// waits until that change is over: run inside it, the move would leave the
// frame of the page it left on screen.
void TUlkPluginWidget::navigate(Move move, const char *what)
{
    if (!mayMove(what))
        return;
    if (m_navigating) {
        // Only one move is kept: a later request during the same change overwrites an earlier one.
        m_pendingMove = move;
        return;
    }
    // m_navigating falls back to false however the loop is left.
    const QScopedValueRollback<bool> scope(m_navigating, true);
    do {
        step(move);
        // Example: a click on Next runs step(Next); the new page's showing() emits moveNext,
        // navigate stores Next, and the loop runs a second step. The loop stops once the manager
        // is gone or a shutdown is pending.
        move = std::exchange(m_pendingMove, Move::None);
    } while (move != Move::None && m_manager && !m_shutdownPending);
}

void TUlkPluginWidget::step(Move move)
{
    // Back hides the page without committing it.
    if (move == Move::Back) {
        hidePage(false);
        m_manager->previousPage();
    } else if (m_manager->isLastPage()) {
        finishTask();
    } else {
        goNext();
    }
}

// Pages run work that processes events, so a click can arrive in the middle
// of a page change or of a page's deferred work. Only the user's clicks are
// dropped then: a page that moves on by itself still does, after the change.
bool TUlkPluginWidget::mayMove(const char *what) const
{
    const QString button = QString::fromLatin1(what);
    // A null manager refuses every move, including a page's own.
    if (!m_manager)
        return false;
    if (m_shutdownPending) {
        ulkLog(QStringLiteral("%1 ignored: the wizard is closing").arg(button));
        return false;
    }
    // Only a button as sender counts as the user's click; a page's or the manager's signal, or a
    // direct call with no sender, passes.
    if (!qobject_cast<QAbstractButton *>(sender()))
        return true;
    if (m_navigating) {
        ulkLog(QStringLiteral("%1 ignored: a page change is under way").arg(button));
        return false;
    }
    if (m_manager->isRunningDeferredSlot()) {
        ulkLog(QStringLiteral("%1 ignored: the page is still working").arg(button));
        return false;
    }
    return true;
}

void TUlkPluginWidget::goNext()
{
    hidePage(true);
    m_manager->nextPage();
}

void TUlkPluginWidget::finishTask()
{
    TUlkPluginAction *action = m_manager->currentAction();
    hidePage(true);
    if (action) {
        // finish() answers whether the program shuts down; the manager is reset in both cases.
        const bool shutdownNow = action->finish();
        m_manager->reset();
        if (shutdownNow) {
            m_shutdownPending = true;
            // The shutdown waits for a later turn of the event loop rather than running inside
            // navigate; m_shutdownPending makes mayMove refuse moves and ends navigate's loop in
            // the meantime.
            QTimer::singleShot(0, this, &TUlkPluginWidget::shutdown);
            return;
        }
    } else {
        m_manager->reset();
    }
    showPage(m_homePage.get());
    // The next findTasks call raises the home frame and clears this flag.
    m_raiseHome = true;
    refreshButtons();
}

void TUlkPluginWidget::closing()
{ }

void TUlkPluginWidget::setManager(TUlkPluginManager *manager, bool load)
{
    // The same manager again is neither reconnected nor reloaded.
    if (manager == m_manager)
        return;
    // connectManager(false) works on the current m_manager, so it has to run before the
    // assignment.
    connectManager(false);
    m_manager = manager;
    if (!m_manager)
        return;
    connectManager(true);
    if (load)
        m_manager->loadPlugins();
}

void TUlkPluginWidget::connectManager(bool on)
{
    TUlkPluginManager *manager = m_manager;
    if (!manager)
        return;
    TUlkHomePage *home = m_homePage.get();
    if (!on) {
        // Removes every connection from the manager to this widget, not only those made below.
        disconnect(manager, nullptr, this, nullptr);
        disconnect(home, &TUlkHomePage::taskChanged, manager, &TUlkPluginManager::selectAction);
        return;
    }
    connect(manager, &TUlkPluginManager::changed, this, &TUlkPluginWidget::pageChanged);
    connect(manager, &TUlkPluginManager::changing, this, &TUlkPluginWidget::pageChanging);
    connect(home, &TUlkHomePage::taskChanged, manager, &TUlkPluginManager::selectAction);
    connect(manager, &TUlkPluginManager::progBegin, this, &TUlkPluginWidget::progBegin);
    connect(manager, &TUlkPluginManager::progEnd, this, &TUlkPluginWidget::progEnd);
    connect(manager, &TUlkPluginManager::progRange, this, &TUlkPluginWidget::progRange);
    connect(manager, &TUlkPluginManager::progMessage, this, &TUlkPluginWidget::progMessage);
    connect(manager, &TUlkPluginManager::progUpdate, this, &TUlkPluginWidget::progUpdate);
    connect(manager, &TUlkPluginManager::nextEnableChange, this, &TUlkPluginWidget::enableNext);
    connect(manager, &TUlkPluginManager::backEnableChange, this, &TUlkPluginWidget::enableBack);
    connect(manager, &TUlkPluginManager::moveNext, this, &TUlkPluginWidget::next);
    connect(manager, &TUlkPluginManager::moveBack, this, &TUlkPluginWidget::back);
    connect(manager, &TUlkPluginManager::shutdown, this, &TUlkPluginWidget::shutdown);
    connect(manager, &TUlkPluginManager::buttonCaption, this, &TUlkPluginWidget::buttonCaption);
}

// A page left by a jump is still connected when it is shown again.
void TUlkPluginWidget::connectPage(TUlkPluginPage *page)
{
    // With a unique connection, a repeated connect is a no-op, so each signal reaches the widget
    // once.
    const auto unique = Qt::UniqueConnection;
    connect(page, &TUlkPluginPage::enableNext, this, &TUlkPluginWidget::enableNext, unique);
    connect(page, &TUlkPluginPage::enableBack, this, &TUlkPluginWidget::enableBack, unique);
    connect(page, &TUlkPluginPage::enableCancel, this, &TUlkPluginWidget::enableCancel, unique);
    connect(page, &TUlkPluginPage::background, this, &TUlkPluginWidget::background, unique);
    connect(page, &TUlkPluginPage::moveNext, this, &TUlkPluginWidget::next, unique);
    connect(page, &TUlkPluginPage::moveBack, this, &TUlkPluginWidget::back, unique);
}

void TUlkPluginWidget::disconnectPage(TUlkPluginPage *page)
{
    disconnect(page, nullptr, this, nullptr);
}

TUlkFrame *TUlkPluginWidget::frameFor(TUlkPluginPage *page)
{
    // A missing key and a frame already deleted both give null here, and a new frame is made.
    if (TUlkFrame *known = m_frames.value(page))
        return known;
    auto *frame = new TUlkFrame(this, page);
    // The manager's current action builds the frame; without one, nothing is built into it.
    if (TUlkPluginAction *action = m_manager ? m_manager->currentAction() : nullptr)
        action->buildPage(frame);
    addWidget(frame);
    m_frames.insert(page, frame);
    // Drops the entry when the page is destroyed, so the hash never keeps a dangling key.
    connect(page, &QObject::destroyed, this, [this, page] { m_frames.remove(page); });
    return frame;
}

bool TUlkPluginWidget::showPage(TUlkPluginPage *page, bool keepBehind)
{
    // A null page means the home page.
    if (!page)
        page = m_homePage.get();
    TUlkFrame *frame = frameFor(page);
    connectPage(page);
    m_shownPage = page;
    // showing() runs before the frame is raised and shown() after it; the result is what shown()
    // answers.
    page->showing();
    emit titleChange(page->title());
    emit imageChange(page->sideBarImageName());
    // With keepBehind, the title and image still change, but the frame on screen stays.
    if (!keepBehind) {
        setCurrentWidget(frame);
        frame->setFocus();
    }
    return page->shown();
}

void TUlkPluginWidget::hidePage(bool commit)
{
    const auto *frame = qobject_cast<TUlkFrame *>(currentWidget());
    TUlkPluginPage *page = frame ? frame->page() : nullptr;
    // Only the page whose frame is on screen, and only once per showing: a second call finds
    // m_shownPage null and returns, so hiding() and commit() never run twice.
    if (!page || page != m_shownPage)
        return;
    m_shownPage = nullptr;
    page->hiding();
    // The page is disconnected before commit(), so anything it emits while committing does not
    // reach the widget.
    disconnectPage(page);
    if (commit)
        page->commit();
}

void TUlkPluginWidget::refreshButtons()
{
    // Back is refreshed on every call; Next is only switched on here.
    emit enableBack(backLeadsSomewhere());
    if (!m_manager || !m_manager->isLastPage()) {
        m_lastPageShown = false;
        return;
    }
    // The flag is cleared whenever the manager is off the last page, so enableNext(true) is
    // emitted once per arrival at the last page.
    if (m_lastPageShown)
        return;
    m_lastPageShown = true;
    emit enableNext(true);
}

// From a task's first page Back leads to the home page, which enters an
// imperative task again at once: there Back would change nothing.
bool TUlkPluginWidget::backLeadsSomewhere() const
{
    using Target = TUlkPluginManager::BackTarget;
    const Target target = m_manager ? m_manager->backTarget() : Target::None;
    // A target other than Page or ActionStart leaves Back disabled.
    return target == Target::Page
        || (target == Target::ActionStart && !m_homePage->entersTaskByItself());
}

void TUlkPluginWidget::changeTask(TUlkPluginAction *action)
{
    if (m_manager)
        m_manager->selectAction(action);
    // Selecting a task enables Next; a null action leaves Next as it was.
    if (action)
        emit enableNext(true);
    m_homePage->setTask(action);
    displayTaskInfo(action);
}

void TUlkPluginWidget::displayTaskInfo(TUlkPluginAction *action)
{
    // An action with an empty heading gets the welcome title and no image, like no action at all.
    if (action && !action->heading().isEmpty()) {
        emit titleChange(action->heading());
        emit imageChange(action->sideBarImageName());
        return;
    }
    emit titleChange(tr("Welcome to the Kivrel Wizard"));
    emit imageChange(QString());
}

void TUlkPluginWidget::findTasks()
{
    m_homePage->findTasks();
    // The home frame is raised only when finishTask has asked for it.
    if (!m_raiseHome)
        return;
    setCurrentWidget(m_frames.value(m_homePage.get()));
    m_raiseHome = false;
}

void TUlkPluginWidget::pageChanging(
    TUlkPluginPage *from, TUlkPluginPage *&to, bool forward, bool &refuse)
{
    Q_UNUSED(from);
    Q_UNUSED(to);
    Q_UNUSED(forward);
    // Every change is accepted, and the target page is left as it is.
    refuse = false;
}

void TUlkPluginWidget::pageChanged(TUlkPluginPage *page)
{
    // The buttons are refreshed before the page is shown, and so before its showing() runs.
    refreshButtons();
    showPage(page);
}

void TUlkPluginWidget::showHomePage()
{
    // Leaving for the home page does not commit the page being hidden.
    hidePage(false);
    showPage(m_homePage.get());
}

// A frame may be on the call stack of whoever asked: frames go later.
void TUlkPluginWidget::clearStack()
{
    TUlkFrame *home = m_frames.value(m_homePage.get());
    // Raising the home frame first means removeWidget never takes the frame on screen.
    setCurrentWidget(home);
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        TUlkFrame *frame = it.value();
        if (frame == home) {
            ++it;
            continue;
        }
        // A frame that is already gone leaves a null pointer; its entry is erased all the same.
        if (frame) {
            removeWidget(frame);
            frame->deleteLater();
        }
        it = m_frames.erase(it);
    }
}
