#include "DisplayPlatform.h"
#include "Fonts.h"
#include "PlatformServices.h"
#include "ProgramState.h"
#include "ShownCheck.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"

#include <QApplication>
#include <QScreen>

using namespace veltrano;

int main(int argc, char *argv[])
{
    // The two sounds are ready before any window exists.
    LoadEmbeddedSounds();
    PrepareProcess();
    UseXWaylandWhereAvailable();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrano"));
    QApplication::setDesktopFileName(QStringLiteral(VELTRANO_APP_ID));
    // The window hides into the tray; only the close button ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadBuiltInFonts();
    ReportDisplayLimits();

    PlatformServices platform;
    TfShutDown1 mainWindow(platform.services());
    TfMessage1 overlay;

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainWindow.frameGeometry();
        frame.moveCenter(screen->geometry().center());
        mainWindow.move(frame.topLeft());
    }
    mainWindow.show();
    EnsureShown(&mainWindow);

    const int status = QApplication::exec();
    TargetMinuteText.clear();
    return status;
}
