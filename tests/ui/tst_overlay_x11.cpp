// The overlay's place, its staying on top and off the taskbar, and the window's hiding into the
// tray on a real X server, with a 40-pixel panel at the bottom (trayer) or, with
// VELTRANO_NO_TRAY set, no panel and no tray.
#include "WindowTest.h"

#include "SkinButton.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "TrayIcon.h"
#include "TryMacros.h"
#include "X11Tools.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

bool withPanel()
{
    return qEnvironmentVariableIsEmpty("VELTRANO_NO_TRAY");
}

// Where the X server has the window, as xdotool reads it; an empty rectangle when it
// cannot tell.
QRect serverGeometry(const QWidget &widget)
{
    const QString xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    if (xdotool.isEmpty())
        return {};
    QProcess process;
    process.start(xdotool, {u"getwindowgeometry"_s, u"--shell"_s, QString::number(widget.windowHandle()->winId())});
    if (!process.waitForFinished(10'000) || process.exitCode() != 0)
        return {};
    QMap<QString, int> values;
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return {values.value(u"X"_s), values.value(u"Y"_s), values.value(u"WIDTH"_s), values.value(u"HEIGHT"_s)};
}

} // namespace

class TestOverlayX11 : public WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void overlayAbovePanel();
    void overlayStaysOnTop();
    void minimiseAndBack();

private:
    QRect expectedPlace() const;
};

void TestOverlayX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    const QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->geometry(), QRect(0, 0, 1920, 1080));
    TRY_COMPARE(screen->availableGeometry(), QRect(0, 0, 1920, withPanel() ? 1040 : 1080));
}

// Where the overlay belongs: at the right edge, its 40 pixels just above the panel.
QRect TestOverlayX11::expectedPlace() const
{
    const int top = withPanel() ? 1080 - 40 - 40 : 1040;
    return {1920 - f->overlayTextWidth(), top, f->overlayTextWidth(), 40};
}

// The place a user sees is the X server's. Qt's own copy of it can keep the frame's place
// of the moment the window manager reparented the window, when its later move sends no
// configure event, so it is not what is checked here.
void TestOverlayX11::overlayAbovePanel()
{
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool is not installed");
    TfMessage1 &overlay = *f->overlay;
    QCOMPARE(TfMessage1::TaskbarHeight(), withPanel() ? 40 : 0);

    overlay.PaintRemaining(u"00:04:59"_s);
    QVERIFY(f->overlayTextWidth() > 0);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    const QRect expected = expectedPlace();
    TRY_COMPARE_WITH_TIMEOUT(serverGeometry(overlay), expected, 5000);

    // The window manager leaves it there.
    QTest::qWait(200);
    QCOMPARE(serverGeometry(overlay), expected);

    // As wide as its text, as a user sees it on the screen: red digits from near the left edge
    // to near the right edge, none cut off at either.
    const QImage seen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, expected.x(), expected.y(), expected.width(), expected.height())
                            .toImage();
    const auto redInColumn = [&seen](int x) {
        for (int y = 0; y < seen.height(); ++y) {
            const QRgb pixel = seen.pixel(x, y);
            if (qRed(pixel) > 150 && qGreen(pixel) < 90 && qBlue(pixel) < 90)
                return true;
        }
        return false;
    };
    int first = -1;
    int last = -1;
    for (int x = 0; x < seen.width(); ++x) {
        if (redInColumn(x)) {
            last = x;
            if (first < 0)
                first = x;
        }
    }
    const QByteArray inkAt = "red ink in columns " + QByteArray::number(first) + " to " + QByteArray::number(last)
        + " of " + QByteArray::number(seen.width());
    QVERIFY2(first > 0 && first <= 6, inkAt.constData());
    QVERIFY2(last < seen.width() - 1 && last >= seen.width() - 8, inkAt.constData());
}

void TestOverlayX11::overlayStaysOnTop()
{
    if (QStandardPaths::findExecutable(u"xprop"_s).isEmpty() || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xprop or xdotool is not installed");
    TfMessage1 &overlay = *f->overlay;
    overlay.PaintRemaining(u"00:00:30"_s);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    TRY_VERIFY(NetWmState(overlay).contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s));
    QVERIFY(!NetWmState(overlay).contains(u"_NET_WM_STATE_ABOVE"_s));

    overlay.MakeTopmost();
    QVERIFY(overlay.isVisible());
    TRY_VERIFY(NetWmState(overlay).contains(u"_NET_WM_STATE_ABOVE"_s));
    TRY_VERIFY2(NetWmState(overlay).contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s), qPrintable(NetWmState(overlay)));
    // Kept at its place.
    TRY_COMPARE_WITH_TIMEOUT(serverGeometry(overlay), expectedPlace(), 5000);

    // Hidden at a stop and shown by the next run: still above the others.
    overlay.hide();
    QVERIFY(WaitWithdrawn(overlay));
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    TRY_VERIFY(NetWmState(overlay).contains(u"_NET_WM_STATE_ABOVE"_s));
    // Still kept off the taskbar.
    QVERIFY2(NetWmState(overlay).contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s), qPrintable(NetWmState(overlay)));
}

void TestOverlayX11::minimiseAndBack()
{
    TfShutDown1 &window = *f->window;
    auto *minimise = f->control<SkinButton>("rbtnMinimize1");
    if (!withPanel()) {
        // No tray to come back from: the window refuses to hide.
        QVERIFY(!window.trayIcon()->isAvailable());
        WindowFixture::click(minimise);
        const QList<Notice> notices = f->notices.take();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().icon, QMessageBox::Information);
        QVERIFY(window.isVisible());
        return;
    }

    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool is not installed");
    TRY_VERIFY(window.trayIcon()->isAvailable());
    window.move(400, 300);
    TRY_COMPARE(serverGeometry(window).topLeft(), QPoint(400, 300));
    WindowFixture::click(minimise);
    QVERIFY(!window.isVisible());
    TRY_VERIFY(!window.windowHandle()->isExposed());
    if (!QStandardPaths::findExecutable(u"xprop"_s).isEmpty())
        QVERIFY(WaitWithdrawn(window));

    Q_EMIT window.trayIcon()->leftDoubleClicked();
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TRY_COMPARE(serverGeometry(window).topLeft(), QPoint(400, 300));
    TRY_VERIFY(window.isActiveWindow());
    if (!QStandardPaths::findExecutable(u"xprop"_s).isEmpty())
        TRY_VERIFY(NetWmState(window).contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s));
}

QTEST_MAIN(TestOverlayX11)
#include "tst_overlay_x11.moc"
