#include "AssistiveTechnology.h"
#include "CommandLine.h"
#include "Fonts.h"
#include "PlatformServices.h"
#include "ProgramState.h"
#include "ShownCheck.h"
#include "Terminal.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "Trace.h"

#include <QApplication>
#include <QScreen>

using namespace veltrano;

int main(int argc, char *argv[])
{
    TraceMark("main");
    // Before any window: --help and --version need no display, and a wrong argument starts
    // nothing.
    const CommandLineParse commandLine = ParseCommandLine(ProgramArguments(argc, argv),
                                                          QStringLiteral(VELTRANO_VERSION));
    if (commandLine.exit) {
        WriteToTerminal(commandLine.output, commandLine.error);
        return *commandLine.exit;
    }

    // The two sounds are ready before any window exists.
    LoadEmbeddedSounds();
    PrepareProcess();

    QApplication app(argc, argv);
    TraceMark("application");
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    QApplication::setDesktopFileName(QStringLiteral(VELTRANO_APP_ID));
    // The window hides into the tray; only the close button ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallAccessibleApplication();
    LoadBuiltInFonts();

    PlatformServices platform;
    TraceMark("services");
    TfShutDown1 mainWindow(platform.services());
    TfMessage1 overlay;
    overlay.setPlacement(platform.services().overlayPlacement);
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

    const int status = QApplication::exec();
    TargetMinuteText.clear();
    return status;
}
