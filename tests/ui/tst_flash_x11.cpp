// The screen-border flash on a real X server: what the screen shows during and after it,
// and that clicks go through it to the window beneath.
#include "ScreenFrameFlasher.h"
#include "TryMacros.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using namespace veltrano;

namespace {

const QColor Backdrop(20, 40, 160);
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);

// A point on each of the four edges, and one just inside the frame.
const QList<QPoint> &borderPoints()
{
    static const QList<QPoint> points{{0, 540}, {1919, 540}, {960, 0}, {960, 1079}, {2, 300}, {1000, 1077}};
    return points;
}
constexpr QPoint Inside(3, 540);

QColor screenPixel(QPoint p)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, p.x(), p.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool borderIs(const QColor &colour)
{
    for (const QPoint &p : borderPoints()) {
        if (screenPixel(p) != colour)
            return false;
    }
    return true;
}

// A window that covers the whole screen in one colour and remembers where it was pressed.
class BackdropWindow final : public QWidget
{
public:
    BackdropWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Backdrop);
        setPalette(palette);
        setAutoFillBackground(true);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

    QList<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent *event) override { presses << event->globalPosition().toPoint(); }
};

} // namespace

class TestFlashX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void flashAndVanish();
    void clicksGoThrough();

private:
    // Lets the flash run until the frame of the phase is on screen; false when the phase
    // passed before the screen showed it (a very busy machine).
    bool seePhase(const ScreenFrameFlasher &flasher, int phase, const QColor &colour, const QList<QColor> &before);
    static void waitWhilePhase(const ScreenFrameFlasher &flasher, int phase);

    bool wrongColour = false;

    std::unique_ptr<BackdropWindow> backdrop;
};

void TestFlashX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
}

void TestFlashX11::init()
{
    wrongColour = false;
    backdrop = std::make_unique<BackdropWindow>();
    backdrop->show();
    QVERIFY(QTest::qWaitForWindowExposed(backdrop.get()));
    TRY_VERIFY(borderIs(Backdrop));
}

void TestFlashX11::cleanup()
{
    backdrop.reset();
}

bool TestFlashX11::seePhase(const ScreenFrameFlasher &flasher, int phase, const QColor &colour,
                            const QList<QColor> &before)
{
    // The phase cannot change while no events are processed, so a look at the screen taken
    // while it still holds belongs to it. Until the frame of the phase is drawn the screen
    // shows what it showed before the phase, never another colour; the four edges are drawn
    // one after another, so a part may already show the new colour.
    while (flasher.phase() == phase) {
        const QColor seen = screenPixel(borderPoints().first());
        if (seen == colour && borderIs(colour))
            return true;
        if (seen != colour && !before.contains(seen)) {
            qWarning() << "phase" << phase << "shows" << seen;
            wrongColour = true;
        }
        QTest::qWait(1);
    }
    return false;
}

void TestFlashX11::waitWhilePhase(const ScreenFrameFlasher &flasher, int phase)
{
    QElapsedTimer waited;
    waited.start();
    while (flasher.phase() == phase && waited.elapsed() < 5'000)
        QTest::qWait(1);
}

void TestFlashX11::flashAndVanish()
{
    const QColor insideBefore = screenPixel(Inside);
    QCOMPARE(insideBefore, Backdrop);

    ScreenFrameFlasher flasher;
    bool sawRed = false;
    bool sawGreen = false;
    // A few flashes in a row, as the reminder makes them each second.
    for (int flash = 0; flash < 3 || (flash < 8 && !(sawRed && sawGreen)); ++flash) {
        // Gone after each flash: the window beneath shows again where the frame was.
        TRY_VERIFY(borderIs(Backdrop));
        QElapsedTimer lifetime;
        lifetime.start();
        flasher.flash();
        // It returns at once: the frame is up, its later phases come from the event loop.
        QCOMPARE(flasher.phase(), 1);
        const bool redShown = seePhase(flasher, 1, Red, {Backdrop});
        if (redShown) {
            sawRed = true;
            // Only the 3-pixel frame: the screen inside it is untouched.
            QCOMPARE(screenPixel(Inside), insideBefore);
            QCOMPARE(screenPixel(QPoint(960, 540)), insideBefore);
        }
        waitWhilePhase(flasher, 1);
        // Red stays until green is drawn; a red frame not drawn in time leaves the window
        // beneath showing instead.
        const QList<QColor> beforeGreen = redShown ? QList{Red} : QList{Red, Backdrop};
        if (flasher.phase() == 2 && seePhase(flasher, 2, Green, beforeGreen))
            sawGreen = true;
        waitWhilePhase(flasher, 2);
        QCOMPARE(flasher.phase(), 0);
        // Each colour stays up for its 100 ms.
        QVERIFY(lifetime.elapsed() >= 199);
    }
    QVERIFY(sawRed);
    QVERIFY(sawGreen);
    QVERIFY(!wrongColour);

    TRY_VERIFY(borderIs(Backdrop));
    QCOMPARE(screenPixel(Inside), insideBefore);
}

void TestFlashX11::clicksGoThrough()
{
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    if (xdotool.isEmpty())
        QSKIP("xdotool is not installed");

    ScreenFrameFlasher flasher;
    bool pressedOnFrame = false;
    for (int attempt = 0; attempt < 5 && !pressedOnFrame; ++attempt) {
        flasher.flash();
        if (seePhase(flasher, 1, Red, {Backdrop})) {
            // Pressed while the red frame is on screen over the backdrop; no event is
            // processed meanwhile, so the frame cannot go away first.
            QCOMPARE(QProcess::execute(xdotool, {u"mousemove"_s, u"1"_s, u"540"_s, u"click"_s, u"1"_s}), 0);
            pressedOnFrame = flasher.phase() == 1 && borderIs(Red);
        }
        waitWhilePhase(flasher, 1);
        waitWhilePhase(flasher, 2);
    }
    QVERIFY(pressedOnFrame);
    TRY_VERIFY(backdrop->presses.contains(QPoint(1, 540)));
}

QTEST_MAIN(TestFlashX11)
#include "tst_flash_x11.moc"
