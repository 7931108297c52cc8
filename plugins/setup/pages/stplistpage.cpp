/*
 * Runs the installers and shows their progress. build makes a heading, a disabled list of the
 * enabled handlers that are neither quiet nor silent, and a scrolling message area. showing locks
 * the wizard's buttons and calls start, which hands _startImpl to progressBegin. _startImpl
 * connects the manager's signals only for the duration of the run, finishes the run while
 * reporting what it is waiting for, and then presentOutcome sets the Next caption, the heading and
 * whether this is the last page, forgets the unpacked files, and either stays or moves on. Finally
 * the disk monitors are stopped and, when the global "stats" is set, written to that file.
 */
#include "stplistpage.h"

#include "stphandler.h"
#include "stpinstallaction.h"
#include "stplistview.h"
#include "stpmanager.h"
#include "stppagehelpers.h"
#include "stprunend.h"
#include "stprunoutcome.h"
#include "ulkfiledescriptor.h"
#include "ulkframe.h"
#include "ulkfreediskspacemonitor.h"
#include "ulkfreediskspacemonitorcollection.h"
#include "ulkglobal.h"
#include "ulklog.h"
#include "ulkoutputfile.h"
#include "ulkpixmap.h"
#include "ulkplugin.h"
#include "ulkpluginmanager.h"
#include "ulksubstitute.h"
#include "ulkwaitcursor.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QVBoxLayout>

#include <unistd.h>

#include <optional>

namespace {

// The list looks like part of the page. It is disabled, so that nobody acts
// on it, yet its texts and pictures must read as clearly as the page's.
void blendIntoPage(QWidget *list)
{
    QPalette palette = list->palette();
    // Base takes the window colour in every group, so the list has the page's background; disabled
    // text takes the active text colour, so the disabled list is not greyed.
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    for (const QPalette::ColorGroup group :
        { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Base, background);
    palette.setColor(
        QPalette::Disabled, QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
    list->setPalette(palette);
}

// However much the installers print, the page keeps its size: their lines
// scroll in a part of the page of a few lines at least, the newest in view.
QScrollArea *newMessageArea(QWidget *parent, QLabel *label)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("methodArea"));
    area->setFrameStyle(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(label);
    // At least six lines of the label's font.
    area->setMinimumHeight(6 * label->fontMetrics().lineSpacing());
    QScrollBar *bar = area->verticalScrollBar();
    // Growing text changes the range's maximum, and the bar jumps to it, keeping the newest line
    // in view.
    QObject::connect(
        bar, &QScrollBar::rangeChanged, bar, [bar](int, int maximum) { bar->setValue(maximum); });
    return area;
}

QIcon statusIcon(int status)
{
    // An unchecked status shows the Uninstalled picture.
    const QPixmap picture
        = ulkLoadPixmap(stpStatusImageName(status, TStpUncheckedPicture::Uninstalled));
    QIcon icon;
    if (picture.isNull())
        return icon;
    // Giving the same pixmap for Disabled stops Qt from deriving a greyed one for the disabled
    // list.
    icon.addPixmap(picture, QIcon::Normal);
    icon.addPixmap(picture, QIcon::Disabled);
    return icon;
}

QString sampleTime(const QDateTime &time)
{
    // Fixed-width fields from year to second, so that textual order is also time order.
    return time.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
}

QString wholeNumber(double value)
{
    // Truncates toward zero: 1234.9 becomes "1234".
    return QString::number(qint64(value));
}

} // namespace

TStpListPage::TStpListPage(TStpInstallAction *action)
    : TStpPage(action, QStringLiteral("StpListPage"),
        tr("Installing {product} {version} {variant}"), "StpRebootPage")
    , m_installAction(action)
{ }

QString TStpListPage::title() const
{
    return stpShownText(ulkSubstitute(
        tr("Installing {product} {version} {variant}"), configRoot(), setupManager()));
}

// Only files this run unpacked may become the root of the installers: a
// stale "tmp_path" from an earlier run never does.
bool TStpListPage::prepare()
{
    if (m_installAction->isUnpacked())
        setupManager()->setRootPath(m_installAction->workDirectory());
    return true;
}

bool TStpListPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *mainLayout = stpNewMainLayout(frame);

    m_heading = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        ulkDropUnfilledNames(ulkSubstitute(
            tr("{product} Setup is preparing to install the following software. Please wait..."),
            configRoot(), plugin())),
        QSizePolicy::Preferred);
    mainLayout->addWidget(m_heading);

    m_handlerList = new TStpListView(frame, "handlerlist");
    m_handlerList->setFrameStyle(QFrame::NoFrame);
    blendIntoPage(m_handlerList);
    m_handlerList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_handlerList->setColumnCount(1);
    m_handlerList->setHeaderLabels({ tr("items") });
    m_handlerList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_handlerList->setSortingEnabled(false);
    m_handlerList->setHeaderHidden(true);
    m_handlerList->setRootIsDecorated(false);
    m_handlerList->setEnabled(false);
    mainLayout->addWidget(m_handlerList);

    m_methodMessage = stpNewTextLabel(
        frame, QStringLiteral("methodMsg"), tr("Preparing to install..."), QSizePolicy::Preferred);
    m_methodMessage->setTextFormat(Qt::PlainText);
    m_messageArea = newMessageArea(frame, m_methodMessage);
    mainLayout->addWidget(m_messageArea);

    reload();
    return true;
}

void TStpListPage::reload()
{
    TStpManager *manager = setupManager();
    if (!manager || !m_handlerList)
        return;
    for (int i = 0; i < manager->handlerCount(); ++i) {
        TStpHandler *handler = manager->handlerAt(i);
        const int style = handler->uiStyle();
        // Handlers without a row are never in m_items, so stateChange ignores them.
        if (!handler->isEnabled() || style == TStpHandler::UiQuiet
            || style == TStpHandler::UiSilent)
            continue;
        auto *item = new QTreeWidgetItem(m_handlerList, { handler->displayName() });
        item->setIcon(0, statusIcon(STP::eStatusUnchecked));
        m_items.insert(handler, item);
    }
}

// Nothing may move the wizard on while the installers run: Next waits for
// the end of the run.
bool TStpListPage::showing()
{
    emit enableNext(false);
    emit enableBack(false);
    emit enableCancel(false);
    if (TUlkPluginManager *owner = manager())
        owner->changeButtonCaption(TUlkPluginManager::CloseButton, tr("Cancel"));
    // start is guarded by m_started, so showing the page again during a run does not start a
    // second one.
    start();
    return true;
}

bool TStpListPage::shown()
{
    emit background(false);
    return true;
}

bool TStpListPage::hiding()
{
    return true;
}

void TStpListPage::cancel()
{
    setupManager()->cancel();
}

void TStpListPage::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_methodMessage)
        m_methodMessage->setText(QStringLiteral(""));
    // _startImpl is passed by its slot name instead of being called here.
    progressBegin(SLOT(_startImpl()));
}

void TStpListPage::_startImpl()
{
    // progMessage calls processEvents during the run and could deliver another call here; the
    // rollback clears m_running on every return.
    if (m_running)
        return;
    const QScopedValueRollback<bool> running(m_running, true);
    TUlkPluginManager *owner = manager();
    // Only while the installers run: the end of the run may close the window.
    if (owner)
        owner->setUninterruptible(true);
    // Blocks until the manager's start returns.
    const TStpManager::RunResult result = runManager();
    const TStpRunOutcome outcome = finishRunShowingWaits(result);
    if (owner)
        owner->setUninterruptible(false);
    presentOutcome(outcome);
    // Allows a later showing to start another run.
    m_started = false;
}

// Ending what the installers left running may take rounds of the grace:
// meanwhile the page says what it waits for, under the wait cursor, and
// then shows again what it showed. The text is painted without a pass of
// the events, from which Qt may end the program in the middle of the end.
TStpRunOutcome TStpListPage::finishRunShowingWaits(TStpManager::RunResult result)
{
    // Kept so that the text shown before any wait can be put back.
    const QString shown = m_methodMessage ? m_methodMessage->text() : QString();
    std::optional<TUlkWaitCursor> cursor;
    const TStpRunOutcome outcome = stpFinishRun(result, [this, &cursor](const QString &processes) {
        // The cursor is made only at the first wait and lives until this function returns; the old
        // text is restored only if there was a wait.
        if (!cursor)
            cursor.emplace();
        paintMethodMessage(tr("Waiting for the programs left running to end: %1").arg(processes));
    });
    if (cursor)
        paintMethodMessage(shown);
    return outcome;
}

TStpManager::RunResult TStpListPage::runManager()
{
    // The monitors sample during the run; progUpdate ticks them at each report.
    if (TUlkFreeDiskSpaceMonitorCollection *collection = monitors())
        collection->startAll();
    progressMessage(QStringLiteral("starting..."));
    // Shows 10 of 100 before the manager reports anything.
    progUpdate(10, 100);
    connectManager();
    progressMessage(tr("Installing..."));
    const TStpManager::RunResult result = setupManager()->start();
    // Removes exactly the connections made by connectManager, so signals from the manager after
    // the run never reach the page.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    return result;
}

void TStpListPage::connectManager()
{
    TStpManager *source = setupManager();
    m_connections = {
        connect(source, &TStpManager::progressUpdate, this, &TStpListPage::progUpdate),
        connect(source, &TStpManager::progressMessage, this, &TStpListPage::progMessage),
        connect(source, &TStpManager::sigBackground, this, &TStpListPage::background),
        connect(source, &TStpManager::stateChange, this, &TStpListPage::stateChange),
        connect(source, &TStpManager::exceptionMessage, this, &TStpListPage::exceptionMessage),
        connect(source, &TStpManager::enableCancel, this, &TStpListPage::enableCancel),
    };
}

void TStpListPage::presentOutcome(TStpRunOutcome outcome)
{
    const bool failed = outcome == TStpRunOutcome::Failed;
    progressEnd();
    const bool reboot = setupManager()->needReboot();
    // Without a reboot, finishing shuts the program down; with one, Next leads to the reboot page
    // named in the constructor.
    m_installAction->setShutdownOnFinish(!reboot);
    if (TUlkPluginManager *owner = manager())
        owner->changeButtonCaption(
            TUlkPluginManager::NextButton, reboot ? tr("Next >") : tr("Done"));
    if (m_heading)
        m_heading->setText(
            ulkDropUnfilledNames(ulkSubstitute(heading(outcome), configRoot(), setupManager())));
    setLastPage(!reboot);
    // The end of the run removed the unpacked files.
    m_installAction->forgetUnpacked();
    // Compared in lower case, so "Always" also counts.
    const bool always = setupManager()->stringValue(QStringLiteral("display_status")).toLower()
        == QLatin1String("always");
    emit enableNext(true);
    // A failed run, or "always", keeps the page up with only Next usable; otherwise the wizard
    // moves on at once.
    if (failed || always) {
        emit enableBack(false);
        emit enableCancel(false);
        emit background(false);
    } else {
        emit moveNext();
    }
    if (TUlkFreeDiskSpaceMonitorCollection *collection = monitors()) {
        // Stopped and then ticked once more, so the statistics include a final sample.
        collection->stopAll();
        collection->tickAll();
        const QString statistics = ulkGlobalString(QStringLiteral("stats"));
        if (!statistics.isEmpty())
            writeStatistics(statistics, collection);
    }
}

// Only a run that installed what it chose says it finished. The outcomes
// that end the program at once never come here.
QString TStpListPage::heading(TStpRunOutcome outcome) const
{
    switch (outcome) {
    case TStpRunOutcome::Installed:
        return tr("{product} Setup has finished installing the following software.");
    case TStpRunOutcome::NothingToDo:
        return tr("{product} is up to date.");
    case TStpRunOutcome::Cancelled:
        return tr("{product} Setup was stopped before it installed all of the following "
                  "software.");
    case TStpRunOutcome::Failed:
    case TStpRunOutcome::DisplayLost:
    case TStpRunOutcome::CutOffByExit:
    case TStpRunOutcome::NotRoot:
        break;
    }
    // Failed and the other outcomes that reach this page share the generic heading.
    return tr("{product} Setup could not install all of the following software.");
}

TUlkFreeDiskSpaceMonitorCollection *TStpListPage::monitors() const
{
    // Relies on the install action having published a collection under this name; null when
    // nothing was published.
    return static_cast<TUlkFreeDiskSpaceMonitorCollection *>(
        action()->pointerSymbol(QStringLiteral("FreeSpaceMonitors")));
}

void TStpListPage::progUpdate(int done, int total)
{
    // The range is set again on every report, so the total may change from one report to the next.
    progressRange(0, total);
    progressUpdate(done);
    if (TUlkFreeDiskSpaceMonitorCollection *collection = monitors())
        collection->tickAll();
}

void TStpListPage::progMessage(const QString &text)
{
    paintMethodMessage(text);
    // Lets the text and progress appear during the blocking run; the m_running guard covers calls
    // made from here.
    QCoreApplication::processEvents();
}

// The area takes the text's size at once, its end in view, from its own
// layout request alone.
void TStpListPage::paintMethodMessage(const QString &text)
{
    if (!m_methodMessage)
        return;
    m_methodMessage->setText(text);
    QCoreApplication::sendPostedEvents(m_messageArea->viewport(), QEvent::LayoutRequest);
    // repaint paints at once, whereas update would wait for the event loop.
    m_methodMessage->repaint();
}

void TStpListPage::stateChange(STP::eStatus status, TStpHandler *handler)
{
    QTreeWidgetItem *item = m_items.value(handler);
    if (!item)
        return;
    item->setIcon(0, statusIcon(status));
    // The current item follows the handler whose state last changed.
    m_handlerList->setCurrentItem(item);
}

void TStpListPage::exceptionMessage(STP::eMessageType type, TStpHandler *handler)
{
    const QString text = handler->lastMessage();
    // Messages build up for the life of the page, and each new one redisplays all of them joined
    // by newlines.
    m_messages.append(text);
    if (m_methodMessage)
        m_methodMessage->setText(m_messages.join(QLatin1Char('\n')));
    ulkLog(QStringLiteral("!!!! ExceptionMessage(%1):%2").arg(int(type)).arg(text));
}

bool TStpListPage::writeStatistics(
    const QString &path, TUlkFreeDiskSpaceMonitorCollection *monitors)
{
    // As root at a path given on the command line: a planted link or FIFO
    // must neither redirect nor block the write.
    QString reason;
    // The reason is filled in when opening fails; the descriptor object closes what it holds.
    TUlkFileDescriptor descriptor(ulkOpenOutputFile(path, false, reason));
    QFile file;
    if (!descriptor.openFile(file, QIODevice::WriteOnly)) {
        ulkLogInstance()->error(
            QStringLiteral("Cannot write the statistics file %1: %2").arg(path, reason));
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::System);
    const QString header
        = tr("# This file contains disk file usage statistics for {product} {version} {variant}\n"
             "# to generate this file, available free space was tracked on all mounted\n"
             "# filesystems. If the software was installed to the System drive or a\n"
             "# filesystem where temporary files are stored, the results might not \n"
             "# accurately reflect the amount of space needed to install this software\n"
             "#\n"
             "# the columns in the following output are as follows:\n"
             "# 1) filesystem path\n"
             "# 2) first sample time\n"
             "# 3) first sample value\n"
             "# 4) last sample time\n"
             "# 5) last sample value\n"
             "# 6) lowest sample value \n"
             "# 7) number of samples \n"
             "#---------------------------------------\n");
    // The header gets the same substitution and display treatment as the page's texts.
    out << stpShownText(ulkSubstitute(header, configRoot(), setupManager())) << '\n';
    for (const TUlkFreeDiskSpaceMonitor *monitor : monitors->monitors()) {
        // One line per monitor, with its seven space-separated columns in the order the header
        // lists.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(monitor->path(), sampleTime(monitor->firstSampleTime()),
                       wholeNumber(monitor->firstSampleValue()),
                       sampleTime(monitor->lastSampleTime()),
                       wholeNumber(monitor->lastSampleValue()),
                       wholeNumber(monitor->lowestSampleValue()),
                       QString::number(monitor->sampleCount()))
            << '\n';
    }
    out.flush();
    // Only success if no write error remains after the flush.
    return file.error() == QFileDevice::NoError;
}
