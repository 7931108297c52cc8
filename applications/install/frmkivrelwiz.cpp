#include "frmkivrelwiz.h"

#include "embeddedtranslations.h"
#include "ulkbranding.h"
#include "ulklocale.h"
#include "ulklog.h"
#include "ulkpictureregistry.h"
#include "ulkpixmap.h"
#include "ulkpluginmanager.h"
#include "ulkpluginwidget.h"
#include "ulkquitrequest.h"
#include "ulksystemhelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char defaultSideBar[] = "defsidebar.png";

template <typename Layout> Layout *makeLayout(const char *name, int margin, int spacing)
{
    auto *layout = new Layout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QFrame *makeLine(QWidget *parent, const char *name)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The part of the primary screen that panels leave to windows; empty
// without a screen.
QRect freeArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Centred on the whole screen, a window may still reach under a panel or,
// by its frame, past an edge: it moves onto the free area.
QPoint ontoFreeArea(QRect frame)
{
    const QRect free = freeArea();
    if (free.isEmpty())
        return frame.topLeft();
    if (frame.right() > free.right())
        frame.moveRight(free.right());
    if (frame.bottom() > free.bottom())
        frame.moveBottom(free.bottom());
    if (frame.left() < free.left())
        frame.moveLeft(free.left());
    if (frame.top() < free.top())
        frame.moveTop(free.top());
    return frame.topLeft();
}

} // namespace

frmKivrelWiz::frmKivrelWiz(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags | Qt::Window)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
}

frmKivrelWiz::~frmKivrelWiz() = default;

void frmKivrelWiz::start()
{
    if (m_initialised)
        return;
    init();
    center();
}

TUlkPluginWidget *frmKivrelWiz::pluginWidget() const
{
    return m_fpPluginWidget;
}

void frmKivrelWiz::init()
{
    installEmbeddedTranslations(ulkLocaleCode());
    // The window ends the program itself when it accepts its close, hidden
    // or not; a message box closed meanwhile must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    m_mainWidget = new QWidget(this);
    m_mainWidget->setObjectName(QStringLiteral("mainWidget"));
    setCentralWidget(m_mainWidget);
    m_mainLayout = makeLayout<QVBoxLayout>("mainLayout", 11, 6);
    m_mainWidget->setLayout(m_mainLayout);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmKivrelWiz"));
    setWindowIcon(ulkLoadPixmap(QStringLiteral("ulk.png")));
    resize(100, 450);
    setWindowTitle(tr("Corvane Kivrel"));
    createWidgets();
    layOut();
    m_pbNext->setEnabled(false);
    makeConnections();
    fitContents();
    background(true);
    m_fpPluginWidget->showHomePage();
    m_initialised = true;
}

void frmKivrelWiz::createWidgets()
{
    m_tlCaption = new QLabel(tr("Welcome to the Kivrel Wizard"), m_mainWidget);
    m_tlCaption->setObjectName(QStringLiteral("tlCaption"));
    m_tlCaption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont captionFont = m_tlCaption->font();
    captionFont.setPointSize(14);
    captionFont.setWeight(QFont::Bold);
    m_tlCaption->setFont(captionFont);
    m_tlCaption->setFrameStyle(QFrame::NoFrame);

    m_fpTopLine = makeLine(m_mainWidget, "fpTopLine");
    m_fpBotLine = makeLine(m_mainWidget, "fpBotLine");

    m_fpLabelPixmap = new QLabel(m_mainWidget);
    m_fpLabelPixmap->setObjectName(QStringLiteral("fpLabelPixmap"));
    m_fpLabelPixmap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_fpLabelPixmap->setPixmap(ulkLoadBrandedPixmap(QLatin1String(defaultSideBar)));
    m_fpLabelPixmap->setScaledContents(false);

    // The plugin widget fills a manager of its own first; the whole run then
    // works on the window's.
    m_windowManager = std::make_unique<TUlkPluginManager>(nullptr, nullptr, 0);
    m_fpPluginWidget = new TUlkPluginWidget(m_mainWidget, "fpPluginWidget");
    m_fpPluginWidget->setManager(m_windowManager.get(), false);
    m_fpPluginWidget->setLineWidth(0);
    m_fpPluginWidget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    m_fpProgressLabel = new QLabel(QStringLiteral(" \n "), m_mainWidget);
    m_fpProgressLabel->setObjectName(QStringLiteral("fpProgressLabel"));
    m_fpProgressLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    m_fpProgressLabel->setMinimumSize(10, 10);
    m_fpProgressLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_fpProgressLabel->setWordWrap(true);

    m_fpProgress = new QProgressBar(m_mainWidget);
    m_fpProgress->setObjectName(QStringLiteral("fpProgress"));
    m_fpProgress->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    m_fpProgress->setTextVisible(false);

    m_pbCancel = makeButton(m_mainWidget, "pbCancel", tr("Close"));
    m_pbBack = makeButton(m_mainWidget, "pbBack", tr("< Back"));
    m_pbBack->setEnabled(false);
    m_pbNext = makeButton(m_mainWidget, "pbNext", tr("Next >"));
    m_pbNext->setDefault(true);
}

void frmKivrelWiz::layOut()
{
    m_Layout47 = makeLayout<QHBoxLayout>("Layout47", 0, 6);
    m_fpLayoutLeft = makeLayout<QVBoxLayout>("fpLayoutLeft", 0, 6);
    auto *rightLayout = makeLayout<QVBoxLayout>("rightLayout", 0, 0);
    auto *progLayout = makeLayout<QVBoxLayout>("progLayout", 0, 0);
    m_fpLayoutButtons = makeLayout<QHBoxLayout>("fpLayoutButtons", 0, 6);

    m_fpLayoutLeft->addWidget(m_fpLabelPixmap);
    m_fpLayoutLeft->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_fpLayoutLeft->addLayout(progLayout);

    rightLayout->addWidget(m_fpPluginWidget);
    rightLayout->addWidget(m_fpProgressLabel);
    rightLayout->addWidget(m_fpProgress);

    m_Layout47->addLayout(m_fpLayoutLeft);
    m_Layout47->addLayout(rightLayout);

    m_fpLayoutButtons->addWidget(m_pbCancel);
    m_fpLayoutButtons->addItem(
        new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_fpLayoutButtons->addWidget(m_pbBack);
    m_fpLayoutButtons->addWidget(m_pbNext);

    m_mainLayout->addWidget(m_tlCaption);
    m_mainLayout->addWidget(m_fpTopLine);
    m_mainLayout->addLayout(m_Layout47);
    m_mainLayout->addWidget(m_fpBotLine);
    m_mainLayout->addLayout(m_fpLayoutButtons);
}

// Closing is handled by closeEvent, not by the last-window notification,
// which a message box closed while the window is hidden would also send.
void frmKivrelWiz::makeConnections()
{
    TUlkPluginWidget *widget = m_fpPluginWidget;
    connect(m_pbBack, &QPushButton::clicked, widget, &TUlkPluginWidget::back);
    connect(m_pbNext, &QPushButton::clicked, widget, &TUlkPluginWidget::next);
    connect(m_pbCancel, &QPushButton::clicked, this, &frmKivrelWiz::cancel);
    connect(widget, &TUlkPluginWidget::enableBack, m_pbBack, &QWidget::setEnabled);
    connect(widget, &TUlkPluginWidget::enableNext, m_pbNext, &QWidget::setEnabled);
    connect(widget, &TUlkPluginWidget::enableCancel, m_pbCancel, &QWidget::setEnabled);
    connect(widget, &TUlkPluginWidget::imageChange, this, &frmKivrelWiz::setImage);
    connect(widget, &TUlkPluginWidget::titleChange, this, &frmKivrelWiz::setTitle);
    connect(widget, &TUlkPluginWidget::progBegin, this, &frmKivrelWiz::progressBegin);
    connect(widget, &TUlkPluginWidget::progEnd, this, &frmKivrelWiz::progressEnd);
    connect(widget, &TUlkPluginWidget::progMessage, this, &frmKivrelWiz::progressMessage);
    connect(widget, &TUlkPluginWidget::progRange, this, &frmKivrelWiz::progressRange);
    connect(widget, &TUlkPluginWidget::progUpdate, this, &frmKivrelWiz::progressUpdate);
    connect(widget, &TUlkPluginWidget::background, this, &frmKivrelWiz::background);
    connect(widget, &TUlkPluginWidget::buttonCaption, this, &frmKivrelWiz::setButtonCaption);
    connect(widget, &TUlkPluginWidget::shutdown, this, &frmKivrelWiz::shutdown);
    // Queued: the close comes once the work has returned, not from inside it.
    connect(m_windowManager.get(), &TUlkPluginManager::uninterruptibleChanged, this,
        &frmKivrelWiz::closeIfRequested, Qt::QueuedConnection);
    // However the event loop came to an end, what still runs must know.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
        [] { ulkRequestQuit(TUlkQuitRequest::Now); });
}

// A page's cancel may close the window, whose close would cancel again.
void frmKivrelWiz::cancel()
{
    if (m_cancelling)
        return;
    const QScopedValueRollback<bool> scope(m_cancelling, true);
    m_fpPluginWidget->cancel();
}

void frmKivrelWiz::requestQuit()
{
    ulkRequestQuit(TUlkQuitRequest::AfterRunningWork);
    if (!m_windowManager->isUninterruptible()) {
        close();
        return;
    }
    ulkLog(QStringLiteral("Ending once the running work has ended"));
    cancel();
}

void frmKivrelWiz::closeIfRequested(bool uninterruptible)
{
    if (ulkQuitRequested() && !uninterruptible)
        close();
}

// Ending now would cut the running work off half way (an installer killed
// mid-transaction); it goes on to its end and the window stays.
void frmKivrelWiz::closeEvent(QCloseEvent *event)
{
    if (m_windowManager && m_windowManager->isUninterruptible()) {
        ulkLog(QStringLiteral("Close refused: the running work must end first"));
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || m_closed)
        return;
    m_closed = true;
    ulkRequestQuit(TUlkQuitRequest::Now);
    cancel();
    QCoreApplication::quit();
}

void frmKivrelWiz::showPage(TUlkPluginPage *page)
{
    showPage(page, false);
}

void frmKivrelWiz::showPage(TUlkPluginPage *page, bool keepBehind)
{
    m_fpPluginWidget->showPage(page, keepBehind);
}

void frmKivrelWiz::show()
{
    m_initialised = true;
    fitContents();
    center();
    QMainWindow::show();
    // The frame of a window shown for the first time may be known only now.
    boundToScreen();
    center();
}

// A hidden window runs no layout by itself, so what pages built into it has
// not grown it yet: run every layout, the innermost first, each passing its
// result on to the one around it.
void frmKivrelWiz::fitContents()
{
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        if (QLayout *inner = (*it)->layout())
            inner->activate();
    }
    layout()->activate();
    boundToScreen();
}

// However much a page holds, the window, its frame included, grows no larger
// than the screen's free area: a layout short of room takes it from its
// largest part, the page area, and the caption and the buttons stay whole.
void frmKivrelWiz::boundToScreen()
{
    const QRect free = freeArea();
    if (free.isEmpty())
        return;
    const QSize bound = free.size() - (frameGeometry().size() - size());
    m_mainWidget->setMaximumSize(bound);
    layout()->activate();
    resize(size().boundedTo(bound));
}

void frmKivrelWiz::setImage(const QString &name)
{
    ulkLog(QStringLiteral("Setting image: %1").arg(name));
    QPixmap picture;
    if (!name.isEmpty()) {
        picture = ulkLoadPixmap(name);
        if (picture.isNull())
            picture = QPixmap::fromImage(ulkReadPictureFile(name).value_or(QImage()));
    }
    if (picture.isNull())
        picture = ulkLoadBrandedPixmap(QLatin1String(defaultSideBar));
    m_fpLabelPixmap->setPixmap(picture);
}

void frmKivrelWiz::setTitle(const QString &title)
{
    m_tlCaption->setText(title);
}

void frmKivrelWiz::progressBegin()
{
    m_fpProgressLabel->show();
    m_fpProgress->show();
}

void frmKivrelWiz::progressEnd()
{
    m_fpProgressLabel->hide();
    m_fpProgress->hide();
    m_fpProgressLabel->setText(QStringLiteral(""));
}

void frmKivrelWiz::progressMessage(const QString &message)
{
    if (m_fpProgressLabel->text() == message)
        return;
    m_fpProgressLabel->setText(message);
    m_fpProgressLabel->repaint();
}

void frmKivrelWiz::progressRange(int minimum, int maximum)
{
    if (minimum > maximum)
        minimum = 0;
    m_fpProgress->setRange(0, maximum - minimum);
}

// Pages report progress from long work; the window stays responsive meanwhile.
void frmKivrelWiz::progressUpdate(int value)
{
    m_fpProgress->setValue(value);
    QCoreApplication::processEvents();
}

void frmKivrelWiz::background(bool hide)
{
    if (hide)
        QMainWindow::hide();
    else
        show();
}

void frmKivrelWiz::shutdown()
{
    close();
}

void frmKivrelWiz::center()
{
    const QRect screen = ulkScreenGeometry();
    QRect frame = frameGeometry();
    frame.moveTopLeft(QPoint((screen.width() - width()) / 2, (screen.height() - height()) / 2));
    move(ontoFreeArea(frame));
}

void frmKivrelWiz::setButtonCaption(int button, const QString &caption)
{
    QPushButton *const buttons[] = { m_pbCancel, m_pbBack, m_pbNext };
    if (button < TUlkPluginManager::CloseButton || button > TUlkPluginManager::NextButton)
        return;
    buttons[button - TUlkPluginManager::CloseButton]->setText(caption);
}
