#include "frmkivrelwiz.h"
#include "installimages.h"
#include "stpchecksuperuser.h"
#include "stpexitguard.h"
#include "stpgravelledocshandler.h"
#include "stphandler.h"
#include "stpimages.h"
#include "stpinstexehandler.h"
#include "stpinstrpmhandler.h"
#include "stpplugin.h"
#include "stpqtlibrarypaths.h"
#include "stpquitsignals.h"
#include "stprunend.h"
#include "stprunoutcome.h"
#include "ulkapppath.h"
#include "ulkcommandline.h"
#include "ulkglobal.h"
#include "ulklocale.h"
#include "ulklog.h"
#include "ulkpluginwidget.h"
#include "ulktranslationfiles.h"

#include <QApplication>

#include <csignal>

namespace {

// The window's pictures are known from program start to exit.
struct ApplicationImages
{
    ApplicationImages()
    {
        qInitImages_applications_install();
    }
    ~ApplicationImages()
    {
        qCleanupImages_applications_install();
    }
} applicationImages;

} // namespace

int main(int argc, char *argv[])
{
    // Output to a pipe whose reader went, as after "2>&1 | tee log" once the
    // session is gone, must fail as a write does, not end the wizard half
    // way through a run.
    std::signal(SIGPIPE, SIG_IGN);
    // Making the application loads Qt's first plugins.
    stpRestrictQtLibraryPaths();
    // Qt takes its own options out of argc and argv first.
    QApplication app(argc, argv);
    const TUlkCommandLine commandLine(argc, argv);
    ulkLogInstance()->open(ulkGlobalString(QStringLiteral("log")));
    // Fixes the application directory for the whole run and logs how it was found.
    ulkAppPath();
    ulkSetGlobalString(QStringLiteral("LanguageCode"), ulkLocaleCode(), true);
    // Before any text is shown: the refusal below is already translated.
    ulkLoadAllTranslations(ulkLocaleCode(), ulkAppPath());
    // Before the description is read: its components need their kinds.
    qInitImages_plugins_setup();
    stpRegisterDefaultHandler();
    stpRegisterDocsHandler();
    stpRegisterExeHandler();

    // Refusing to install is a failure that calling scripts must see.
    if (!stpCheckSuperUser()) {
        stpIgnoreQuitSignals();
        return static_cast<int>(stpExitCode(stpFinishRun(TStpRunEnding::RootRefused)));
    }
    stpRegisterRpmHandler();
    const QString applicationDirectory = ulkAppPath();

    // A signal ends the wizard as Close does, so that the cleanup on the way
    // out runs and no installer is left running. It goes after the outcome
    // below is decided.
    const TStpQuitSignals quitSignals;
    // The window stays hidden until the home page has filled its task list,
    // which the setup plugin joins from the event loop.
    frmKivrelWiz window;
    QObject::connect(&quitSignals, &TStpQuitSignals::received, &window, &frmKivrelWiz::requestQuit);
    window.start();
    auto *setup = new TStpPlugin(window.pluginWidget()->manager(), "Setup");
    setup->setRootPath(applicationDirectory);
    const TStpExitGuard exitGuard;
    app.exec();
    // The run's own end came first when it had one.
    return static_cast<int>(stpExitCode(stpFinishRun(TStpRunEnding::WindowClosed)));
}
