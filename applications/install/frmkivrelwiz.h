#ifndef FRMKIVRELWIZ_H
#define FRMKIVRELWIZ_H

#include <QMainWindow>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TUlkPluginManager;
class TUlkPluginPage;
class TUlkPluginWidget;

// The wizard's only window: caption, side-bar picture, the plugin widget with
// the progress display below it, and Close, Back and Next. It holds no wizard
// logic; it shows what the plugin widget says and ends the program when it
// is closed.
class frmKivrelWiz : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmKivrelWiz(
        QWidget *parent = nullptr, const char *name = nullptr, Qt::WindowFlags flags = {});
    ~frmKivrelWiz() override;

    // Builds the window once; it stays hidden until a page asks to be seen.
    void start();
    TUlkPluginWidget *pluginWidget() const;

public slots:
    virtual void cancel();
    virtual void init();
    virtual void showPage(TUlkPluginPage *page);
    virtual void showPage(TUlkPluginPage *page, bool keepBehind);
    // Centres the window on every show, no larger than the screen's free
    // area. Not virtual in Qt: call it through the window's own type.
    virtual void show();
    virtual void setImage(const QString &name);
    virtual void setTitle(const QString &title);
    virtual void progressBegin();
    virtual void progressEnd();
    virtual void progressMessage(const QString &message);
    virtual void progressRange(int minimum, int maximum);
    virtual void progressUpdate(int value);
    virtual void background(bool hide);
    virtual void shutdown();
    // Ends the program as Close does; work that must not be cut off is
    // cancelled and the window closes once it has ended.
    void requestQuit();
    virtual void center();
    // 1 Close, 2 Back, 3 Next; other codes change nothing.
    virtual void setButtonCaption(int button, const QString &caption);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createWidgets();
    void layOut();
    void makeConnections();
    void fitContents();
    void boundToScreen();
    void closeIfRequested(bool uninterruptible);

    QWidget *m_mainWidget = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_Layout47 = nullptr;
    QVBoxLayout *m_fpLayoutLeft = nullptr;
    QHBoxLayout *m_fpLayoutButtons = nullptr;
    // A member goes before the base class deletes the child widgets: the
    // plugins and their pages go first, while the widgets they built into
    // and talk to are still there.
    std::unique_ptr<TUlkPluginManager> m_windowManager;
    TUlkPluginWidget *m_fpPluginWidget = nullptr;
    QLabel *m_tlCaption = nullptr;
    QFrame *m_fpTopLine = nullptr;
    QLabel *m_fpLabelPixmap = nullptr;
    QLabel *m_fpProgressLabel = nullptr;
    QProgressBar *m_fpProgress = nullptr;
    QFrame *m_fpBotLine = nullptr;
    QPushButton *m_pbCancel = nullptr;
    QPushButton *m_pbBack = nullptr;
    QPushButton *m_pbNext = nullptr;
    bool m_initialised = false;
    bool m_cancelling = false;
    bool m_closed = false;
};

#endif
