#ifndef ULKPLUGINWIDGET_H
#define ULKPLUGINWIDGET_H

#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <memory>

class QTreeWidgetItem;
class TUlkFrame;
class TUlkHomePage;
class TUlkPluginAction;
class TUlkPluginManager;
class TUlkPluginPage;

// The wizard's page area: a stack with the home page's frame and one frame for
// every page shown so far. It turns Next, Back and Close into navigation
// through its plugin manager and passes on what the manager and the page on
// screen say, for the window's buttons, title, picture and progress display.
class TUlkPluginWidget : public QStackedWidget
{
    Q_OBJECT

public:
    // Without a manager the widget makes one of its own, which goes with the
    // widget; a manager it was given belongs to whoever gave it.
    TUlkPluginWidget(QWidget *parent, const char *name, Qt::WindowFlags flags,
        TUlkPluginManager *manager = nullptr);
    explicit TUlkPluginWidget(QWidget *parent = nullptr, const char *name = nullptr,
        TUlkPluginManager *manager = nullptr);
    ~TUlkPluginWidget() override;

    TUlkPluginManager *manager() const;
    TUlkHomePage *homePage() const;
    QTreeWidgetItem *firstTaskItem() const;

public slots:
    virtual void cancel();
    virtual void next();
    virtual void back();
    virtual void closing();
    virtual void setManager(TUlkPluginManager *manager, bool load = true);
    virtual void changeTask(TUlkPluginAction *action);
    // A null page is the home page. The flag keeps the page's frame from
    // being raised.
    virtual bool showPage(TUlkPluginPage *page, bool keepBehind = false);
    virtual void refreshButtons();
    virtual void findTasks();
    virtual void pageChanging(
        TUlkPluginPage *from, TUlkPluginPage *&to, bool forward, bool &refuse);
    virtual void pageChanged(TUlkPluginPage *page);
    virtual void showHomePage();
    virtual void clearStack();
    virtual void displayTaskInfo(TUlkPluginAction *action);

signals:
    // Declared for receivers; the widget never emits these four.
    void progressBegin(int minimum, int maximum, const QString &message);
    void progressUpdate(int value, const QString &message);
    void progressResize(int minimum, int maximum);
    void progressEnd();

    void enableNext(bool enable);
    void enableBack(bool enable);
    void enableCancel(bool enable);
    void titleChange(const QString &title);
    void imageChange(const QString &name);
    void background(bool hide);
    void progBegin();
    void progEnd();
    void progMessage(const QString &message);
    void progRange(int minimum, int maximum);
    void progUpdate(int value);
    void shutdown();
    void buttonCaption(int button, const QString &caption);

private:
    enum class Move { None, Next, Back };

    void construct(TUlkPluginManager *manager);
    void connectManager(bool connect);
    void connectPage(TUlkPluginPage *page);
    void disconnectPage(TUlkPluginPage *page);
    TUlkFrame *frameFor(TUlkPluginPage *page);
    void hidePage(bool commit);
    bool mayMove(const char *what) const;
    bool backLeadsSomewhere() const;
    void navigate(Move move, const char *what);
    void step(Move move);
    void goNext();
    void finishTask();

    QPointer<TUlkPluginManager> m_manager;
    std::unique_ptr<TUlkPluginManager> m_ownManager;
    std::unique_ptr<TUlkHomePage> m_homePage;
    // Keyed by page: a page whose frame went with clearStack gets a new one.
    QHash<TUlkPluginPage *, QPointer<TUlkFrame>> m_frames;
    // The page shown and not hidden since; a page is hidden once per showing.
    QPointer<TUlkPluginPage> m_shownPage;
    bool m_raiseHome = false;
    bool m_lastPageShown = false;
    bool m_navigating = false;
    // A move a page asked for while a page change ran.
    Move m_pendingMove = Move::None;
    bool m_shutdownPending = false;
};

#endif
