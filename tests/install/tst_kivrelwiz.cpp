#include "../foundation/privatesettings.h"
#include "../plugin/wizardfixture.h"
#include "frmkivrelwiz.h"
#include "ulkbranding.h"
#include "ulkglobal.h"
#include "ulklocale.h"
#include "ulkpictureregistry.h"
#include "ulkpluginwidget.h"
#include "ulkquitrequest.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// The window with one plugin whose task is imperative unless told otherwise,
// registered after the window's start as start-up does it; the first page
// shows a picture file.
struct Wizard
{
    explicit Wizard(const QString &picture, int priority = 50000)
    {
        window.start();
        plugin = new FixturePlugin(window.pluginWidget()->manager(), "P");
        task = new CountingAction(plugin, QStringLiteral("Setup"), priority);
        plugin->setValue(QStringLiteral("side"), picture);
        task->one->setImageName(QStringLiteral("side"));
    }

    template <typename Widget> Widget *child(const char *name) const
    {
        return window.findChild<Widget *>(QLatin1String(name));
    }

    void click(const char *button) const
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }

    QString caption() const
    {
        return child<QLabel>("tlCaption")->text();
    }

    QSize sideBar() const
    {
        return child<QLabel>("fpLabelPixmap")->pixmap().size();
    }

    bool enabled(const char *button) const
    {
        return child<QPushButton>(button)->isEnabled();
    }

    frmKivrelWiz window;
    FixturePlugin *plugin = nullptr;
    CountingAction *task = nullptr;
};

// The locale code for one test; translators installed meanwhile go with it.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QString &code)
    {
        ulkSetLocaleCode(code);
    }
    ~LocaleGuard()
    {
        ulkSetLocaleCode(QString());
        qDeleteAll(QCoreApplication::instance()->findChildren<QTranslator *>(
            QString(), Qt::FindDirectChildrenOnly));
    }
};

// The brand tag "tqa" for one test; the tag is looked up again after the
// parameter is set and after the old one is put back.
class BrandGuard
{
public:
    BrandGuard()
        : m_saved(ulkGlobalString(QStringLiteral("brand")))
    {
        ulkSetGlobalString(QStringLiteral("brand"), QStringLiteral("tqa"), false);
        ulkResetBrandingTag();
    }
    ~BrandGuard()
    {
        ulkSetGlobalString(QStringLiteral("brand"), m_saved, false);
        ulkResetBrandingTag();
    }

private:
    const QString m_saved;
};

// Notes whether anything asked the application to quit.
class QuitWatch : public QObject
{
public:
    bool quitAsked = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Quit)
            quitAsked = true;
        return false;
    }
};

QPoint centredOnScreen(const QWidget &window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

} // namespace

class tst_KivrelWiz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void walksTheImperativeTaskWithTheButtons();
    void closeReachesThePageOnce_data();
    void closeReachesThePageOnce();
    void closeWaitsForUninterruptibleWork();
    void progressRange_data();
    void progressRange();
    void buttonCaptions_data();
    void buttonCaptions();
    void showingCentresTheWindow_data();
    void showingCentresTheWindow();
    void largePageKeepsTheWindowOnScreen();
    void translatedForExactlyJapanese_data();
    void translatedForExactlyJapanese();
    void sideBarFallsBackToTheBrandedDefault_data();
    void sideBarFallsBackToTheBrandedDefault();
    void closingAnotherWindowKeepsTheRun();
    void pluginsGoBeforeTheWidgets();

private:
    QTemporaryDir m_pictures;
    QString m_picture;
};

void tst_KivrelWiz::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    m_picture = m_pictures.filePath("side.png");
    QImage image(20, 30, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QVERIFY(image.save(m_picture));
}

// Every window's close, and every end of the event loop, asks the program
// to quit; the next test starts afresh.
void tst_KivrelWiz::cleanup()
{
    ulkResetQuitRequest();
}

void tst_KivrelWiz::walksTheImperativeTaskWithTheButtons()
{
    Wizard wizard(m_picture);
    QVERIFY(!wizard.window.isVisible());
    QCOMPARE(wizard.child<QPushButton>("pbNext")->text(), QString("Next >"));
    QCOMPARE(wizard.child<QPushButton>("pbBack")->text(), QString("< Back"));
    QCOMPARE(wizard.child<QPushButton>("pbCancel")->text(), QString("Close"));
    QCOMPARE(wizard.window.windowTitle(), QString("Corvane Kivrel"));

    // The home page enters the task at once, then the window shows.
    QTRY_VERIFY(wizard.window.isVisible());
    QCOMPARE(wizard.task->one->showings, 1);
    QCOMPARE(wizard.caption(), QString("Title of One"));
    QCOMPARE(wizard.sideBar(), QSize(20, 30));
    QVERIFY(wizard.enabled("pbNext"));
    // Back would lead to the home page, which enters the task again at once.
    QVERIFY(!wizard.enabled("pbBack"));
    QVERIFY(wizard.child<QProgressBar>("fpProgress")->isHidden());
    QVERIFY(wizard.child<QLabel>("fpProgressLabel")->isHidden());

    wizard.click("pbNext");
    QCOMPARE(wizard.caption(), QString("Title of Two"));
    QCOMPARE(wizard.task->one->commits, 1);
    QVERIFY(wizard.enabled("pbBack"));
    QVERIFY(wizard.sideBar().isEmpty());

    wizard.click("pbBack");
    QCOMPARE(wizard.caption(), QString("Title of One"));
    QCOMPARE(wizard.sideBar(), QSize(20, 30));
    QCOMPARE(wizard.task->two->commits, 0);

    wizard.click("pbNext");
    wizard.click("pbNext");
    QCOMPARE(wizard.caption(), QString("Title of Three"));
    QVERIFY(wizard.enabled("pbNext"));
    QCOMPARE(wizard.task->two->builds, 1);
}

void tst_KivrelWiz::closeReachesThePageOnce_data()
{
    QTest::addColumn<bool>("button");
    QTest::newRow("Close button") << true;
    QTest::newRow("window manager") << false;
}

void tst_KivrelWiz::closeReachesThePageOnce()
{
    QFETCH(bool, button);
    Wizard wizard(m_picture);
    QTRY_VERIFY(wizard.window.isVisible());
    if (button)
        wizard.click("pbCancel");
    else
        wizard.window.close();
    QVERIFY(!wizard.window.isVisible());
    wizard.window.close();
    QCOMPARE(wizard.task->one->cancels, 1);
}

// A close is refused while the work runs, and asks nothing; a request to
// end (a signal's) lets the work end, cancels it and closes the window once
// it has ended. The closed window asks the program to quit at once, and a
// later request to end changes nothing.
void tst_KivrelWiz::closeWaitsForUninterruptibleWork()
{
    Wizard wizard(m_picture);
    QTRY_VERIFY(wizard.window.isVisible());
    TUlkPluginManager *manager = wizard.window.pluginWidget()->manager();
    manager->setUninterruptible(true);

    wizard.window.close();
    QVERIFY(wizard.window.isVisible());
    QCOMPARE(wizard.task->one->cancels, 0);
    QCOMPARE(ulkQuitRequest(), TUlkQuitRequest::None);

    wizard.window.requestQuit();
    QCOMPARE(wizard.task->one->cancels, 1);
    QCOMPARE(ulkQuitRequest(), TUlkQuitRequest::AfterRunningWork);
    QCoreApplication::processEvents();
    QVERIFY(wizard.window.isVisible());

    manager->setUninterruptible(false);
    QTRY_VERIFY(!wizard.window.isVisible());
    QCOMPARE(ulkQuitRequest(), TUlkQuitRequest::Now);

    // A signal after the close asks for less: the stricter request stays.
    wizard.window.requestQuit();
    QCOMPARE(ulkQuitRequest(), TUlkQuitRequest::Now);
}

void tst_KivrelWiz::progressRange_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("steps");
    QTest::newRow("minimum above maximum") << 5 << 3 << 3;
    QTest::newRow("from two") << 2 << 10 << 8;
    QTest::newRow("busy") << 0 << 0 << 0;
}

void tst_KivrelWiz::progressRange()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, steps);
    Wizard wizard(m_picture);
    wizard.window.progressRange(minimum, maximum);
    const QProgressBar *bar = wizard.child<QProgressBar>("fpProgress");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), steps);
}

void tst_KivrelWiz::buttonCaptions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("changed");
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << QString("pbCancel");
    QTest::newRow("2") << 2 << QString("pbBack");
    QTest::newRow("3") << 3 << QString("pbNext");
    QTest::newRow("4") << 4 << QString();
}

void tst_KivrelWiz::buttonCaptions()
{
    QFETCH(int, code);
    QFETCH(QString, changed);
    Wizard wizard(m_picture);
    wizard.window.setButtonCaption(code, QStringLiteral("Done"));
    for (const char *name : { "pbCancel", "pbBack", "pbNext" }) {
        const bool done = wizard.child<QPushButton>(name)->text() == QLatin1String("Done");
        QCOMPARE(done, changed == QLatin1String(name));
    }
}

void tst_KivrelWiz::showingCentresTheWindow_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<QSize>("content");
    QTest::newRow("first shown on the home page") << 100 << QSize();
    QTest::newRow("first shown on a task's page") << 50000 << QSize();
    QTest::newRow("first page larger than the window") << 50000 << QSize(700, 600);
}

// The first page is built while the window is still hidden.
void tst_KivrelWiz::showingCentresTheWindow()
{
    QFETCH(int, priority);
    QFETCH(QSize, content);
    Wizard wizard(m_picture, priority);
    wizard.task->one->contentSize = content;
    QTRY_VERIFY(wizard.window.isVisible());
    QCOMPARE(wizard.window.pos(), centredOnScreen(wizard.window));
    wizard.window.move(3, 4);
    wizard.window.background(false);
    QCOMPARE(wizard.window.pos(), centredOnScreen(wizard.window));
}

// However large a page, the window keeps to the screen's free area, frame
// and all, and its buttons stay in reach.
void tst_KivrelWiz::largePageKeepsTheWindowOnScreen()
{
    Wizard wizard(m_picture);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    wizard.task->one->contentSize = screen.size() * 2;
    QTRY_VERIFY(wizard.window.isVisible());

    QVERIFY(screen.contains(wizard.window.frameGeometry()));
    for (const char *name : { "pbCancel", "pbNext" }) {
        const auto *button = wizard.child<QPushButton>(name);
        QCOMPARE(QApplication::widgetAt(button->mapToGlobal(button->rect().center())), button);
    }
}

void tst_KivrelWiz::translatedForExactlyJapanese_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("next");
    QTest::newRow("ja_JP") << "ja_JP" << QString::fromUtf8("次へ >");
    QTest::newRow("with a codeset") << "ja_JP.UTF-8"
                                    << "Next >";
}

void tst_KivrelWiz::translatedForExactlyJapanese()
{
    QFETCH(QString, locale);
    QFETCH(QString, next);
    const LocaleGuard guard(locale);
    Wizard wizard(m_picture);
    QCOMPARE(wizard.child<QPushButton>("pbNext")->text(), next);
}

void tst_KivrelWiz::sideBarFallsBackToTheBrandedDefault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no name") << "" << QSize(7, 9);
    QTest::newRow("unknown name") << "missing.png" << QSize(7, 9);
    QTest::newRow("known picture") << "known.png" << QSize(5, 6);
    QTest::newRow("picture file") << m_picture << QSize(20, 30);
}

void tst_KivrelWiz::sideBarFallsBackToTheBrandedDefault()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const BrandGuard brand;
    ulkPictureRegistry().setImage("tqa_defsidebar.png", QImage(7, 9, QImage::Format_RGB32));
    ulkPictureRegistry().setImage("known.png", QImage(5, 6, QImage::Format_RGB32));
    Wizard wizard(m_picture);
    wizard.window.setImage(name);
    QCOMPARE(wizard.sideBar(), size);
}

// A message box closed while a page keeps the window hidden neither ends nor
// cancels the run; only the window's own close does.
void tst_KivrelWiz::closingAnotherWindowKeepsTheRun()
{
    Wizard wizard(m_picture);
    QTRY_VERIFY(wizard.window.isVisible());
    wizard.window.background(true);
    QuitWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    QMessageBox box(QMessageBox::Information, "Setup", "Done.");
    QTimer::singleShot(0, &box, [&box] {
        box.show();
        box.close();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(5); }, Qt::QueuedConnection);
    });
    QCOMPARE(QApplication::exec(), 5);
    QVERIFY(!watch.quitAsked);
    QCOMPARE(wizard.task->one->cancels, 0);
}

void tst_KivrelWiz::pluginsGoBeforeTheWidgets()
{
    auto *wizard = new Wizard(m_picture);
    QTRY_VERIFY(wizard->window.isVisible());
    const QPointer<FixturePlugin> plugin(wizard->plugin);
    const PageEndWatch watch(wizard->task->one);
    QVERIFY(watch.frame);

    delete wizard;
    QVERIFY(!plugin);
    QVERIFY(!watch.page);
    QVERIFY(watch.frameOutlivedPage);
}

ULK_TEST_MAIN_PRIVATE_SETTINGS_APP(tst_KivrelWiz, QApplication)
#include "tst_kivrelwiz.moc"
