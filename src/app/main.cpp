#include "AssistiveTechnology.h"
#include "CommandLine.h"
#include "Fonts.h"
#include "Log.h"
#include "PlatformServices.h"
#include "RunModel.h"
#include "RunningCopy.h"
#include "SessionInstance.h"
#include "ShownCheck.h"
#include "Terminal.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "Trace.h"

#include <QApplication>
#include <QPixmapCache>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace veltrano;

int main(int argc, char *argv[])
{
    TraceMark("main");
    // The diagnostics reach the user as the answers do: on Windows, in the console of the
    // terminal that started the program.
    InstallUserLog([](const QString &line) { WriteToTerminal({}, line); });
    // Before any window: --help and --version need no display, and a wrong argument starts
    // nothing.
    const QStringList arguments = ProgramArguments(argc, argv);
    const CommandLineParse commandLine = ParseCommandLine(arguments, QStringLiteral(VELTRANO_VERSION));
    if (commandLine.exit) {
        WriteToTerminal(commandLine.output, commandLine.error);
        return *commandLine.exit;
    }
    // One copy per session, claimed before anything is built: a copy already running takes the
    // options and answers for them.
    std::unique_ptr<InstanceServer> instanceServer = MakeInstanceServer();
    if (const std::optional<int> answered = SettleSessionCopy(*instanceServer, arguments, commandLine.request)) {
        // The bus connection's own thread is still there: end without the static destructors,
        // which would race with it.
        std::fflush(nullptr);
        std::_Exit(*answered);
    }

    PrepareProcess();

    QApplication app(argc, argv);
    TraceMark("application");
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    QApplication::setApplicationVersion(QStringLiteral(VELTRANO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VELTRANO_APP_ID));
    // The window hides into the tray; only the close button ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's pixmap cache sweeps itself 30 s after anything goes in, waking the idle program.
    // The pictures are the program's own, kept by the window; the style's few small pixmaps
    // are cheap to draw again.
    QPixmapCache::setCacheLimit(0);
    InstallAccessibleApplication();
    LoadBuiltInFonts();

    PlatformServices platform;
    TraceMark("services");
    // The run, which every entrance drives: the window, the tray, the overlay, later launches.
    AppServices services = platform.services();
    RunModel run(*services.clock, services.timer);
    run.setConditionWatches(services.conditionWatches);
    services.run = &run;
    TfShutDown1 mainWindow(services);
    TfMessage1 overlay;
    overlay.setPlacement(platform.services().overlayPlacement);
    mainWindow.setOverlay(&overlay);
    TraceMark("window");
    const StartUpOutcome startUp = mainWindow.ApplyCommandLine(commandLine.request);
    WriteToTerminal({}, startUp.message);
    if (startUp.exit)
        return *startUp.exit;

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainWindow.frameGeometry();
        frame.moveCenter(screen->geometry().center());
        mainWindow.move(frame.topLeft());
    }
    if (startUp.show) {
        mainWindow.show();
        EnsureShown(&mainWindow);
        TraceMark("shown");
    }
    ServeLaterLaunches(*instanceServer, mainWindow, [&platform] { return platform.terminationPending(); });

    const int status = QApplication::exec();
    // The session is given up while the bus connection still has its application.
    instanceServer.reset();
    return status;
}
