// The main window after start-up, its behaviour (pages, drawings, hiding, closing) and the
// overlay, on the offscreen platform with one 1920x1080 screen.
#include "WindowTest.h"

#include "ActionCatalogue.h"
#include "Artwork.h"
#include "PictureBox.h"
#include "ShownCheck.h"
#include "SkinButton.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "TrayIcon.h"
#include "TryMacros.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;
using namespace std::chrono_literals;

namespace {

// Sized-to-text controls: only the top-left corner is fixed.
constexpr int ByText = -1;

// Two null pixmaps would compare equal, so a null first picture fails outright and a missing
// picture cannot pass as a match. Both sides are converted to one format because QImage equality
// also depends on the format, which can differ for the same pixels.
bool samePicture(const QPixmap &a, const QPixmap &b)
{
    return !a.isNull()
        && a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The limits leave room for the softened edges of drawn digits: (200, 60, 60) counts as red, (150,
// 0, 0) does not.
bool isRed(QColor c)
{
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

// The test is a plain function pointer, so a lambda passed here must capture nothing.
int countPixels(const QImage &image, const QRect &area, bool (*test)(QColor))
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <= here. An
    // area 40 high from 0 covers rows 0 to 39.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(image.pixelColor(x, y)))
                ++count;
        }
    }
    return count;
}

// The named widgets of names in the order in which the focus chain reaches them.
QStringList focusOrder(QWidget *first, const QStringList &names)
{
    // A name that the chain never reaches is left out of the result, so the caller's comparison
    // with the full list fails.
    QStringList seen;
    QWidget *widget = first;
    // The chain is a ring. The body runs before the test so that first itself is counted, and the
    // walk ends when it comes back to first.
    do {
        if (names.contains(widget->objectName()) && !seen.contains(widget->objectName()))
            seen << widget->objectName();
        // nextInFocusChain does not skip hidden or disabled widgets, so controls that are greyed
        // or not shown at start still have a checkable place in the order.
        widget = widget->nextInFocusChain();
    } while (widget && widget != first);
    return seen;
}

} // namespace

class TestMainWindow : public WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // built there; the pairing rests on the names alone.
    void inventory_data();
    void inventory();
    void startupState();
    void tabOrder_data();
    void tabOrder();

    void pageSwitching();
    void missionPageDrawing();
    void configPageDrawing();

    void minimiseWithoutTray();
    void trayDoubleClickShowsAndRaises();
    void shownCheckEndsAtFirstExpose();

    void waysBackShareOneOperation_data();
    void waysBackShareOneOperation();
    void overlayPaintsWhileHidden();
    void overlaySizeAndPlace();
    void overlayKeepsItsText();
    void overlayDoubleClickTogglesWindow();

    // Last: it runs the application's event loop to its end.
    void closeButtonQuits();
};

// One row for each control. The row's name is the control's object name, which inventory() uses
// for the lookup, so it has to match exactly.
void TestMainWindow::inventory_data()
{
    // The columns must stand in the order and with the types in which row streams its values
    // below.
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");

    const auto row = [](const char *name, const char *cls, QRect geometry, const QString &text, bool enabled,
                        bool shown) {
        QTest::newRow(name) << QByteArray(cls) << geometry << text << enabled << shown;
    };
    // Gives a rectangle of width and height -1, the mark by which inventory() checks only the
    // corner: at(6, 6) becomes (6, 6, -1, -1).
    const auto at = [](int left, int top) {
        return QRect(left, top, ByText, ByText);
    };

    // Window level.
    row("Image1", "veltrano::PictureBox", {0, 0, 282, 403}, {}, true, true);
    row("lblTitle1", "QLabel", at(6, 6), u"Veltrano3.1 - www.veltrano.org"_s, true, true);
    row("rbtnMinimize1", "veltrano::SkinButton", {239, 6, 20, 12}, {}, true, true);
    row("rbtnClose1", "veltrano::SkinButton", {262, 4, 16, 16}, {}, true, true);
    row("rbtnMission1", "veltrano::SkinButton", {80, 39, 43, 57}, {}, true, true);
    row("rbtnConfig1", "veltrano::SkinButton", {163, 39, 43, 57}, {}, true, true);
    row("rbtnStartOrStop1", "veltrano::SkinButton", {118, 355, 45, 45}, {}, true, true);
    // Both pages take the same rectangle, so just one of them may be shown at a time; at start it
    // is the schedule page.
    row("pMission1", "QFrame", {8, 112, 265, 233}, {}, true, true);
    row("pConfig1", "QFrame", {8, 112, 265, 233}, {}, true, false);

    // Schedule page: the digits show the spinners' duration.
    row("imgMission1", "veltrano::PictureBox", {0, 0, 265, 233}, {}, true, true);
    row("Label1", "QLabel", {65, 13, 33, 13}, u"小时"_s, true, true);
    row("Label2", "QLabel", {136, 13, 33, 13}, u"分钟"_s, true, true);
    row("Label3", "QLabel", {88, 86, 81, 25}, u"倒计时"_s, true, true);
    row("lblShutDown1", "QLabel", {56, 184, 153, 41}, {}, true, false);
    row("lblHour1", "QLabel", at(49, 120), u"01"_s, true, true);
    row("lblMinute1", "QLabel", at(110, 120), u"00"_s, true, true);
    row("lblSecond1", "QLabel", at(171, 120), u"00"_s, true, true);
    row("lblColon1", "QLabel", at(89, 120), u":"_s, true, true);
    row("lblColon2", "QLabel", at(150, 120), u":"_s, true, true);
    row("lblDedatetime1", "QLabel", at(17, 134), u"0000-00-00 00:00:00"_s, true, false);
    row("sbStopOverSound1", "QToolButton", {240, 46, 18, 18}, {}, true, false);
    row("cbxShutdownItem1", "QComboBox", {192, 24, 73, 21}, u"闹铃"_s, true, true);
    row("seHour1", "QSpinBox", {23, 8, 42, 22}, u"1"_s, true, true);
    row("seMinute1", "QSpinBox", {94, 8, 42, 22}, u"0"_s, true, true);
    // The date and time are greyed at start because rbtn1 is the chosen mode, not rbtn2.
    row("dtpDate1", "QDateEdit", {23, 40, 81, 21}, u"2017-05-17"_s, false, true);
    row("dtpTime1", "QTimeEdit", {111, 40, 58, 21}, u"11:19"_s, false, true);
    row("rbtn1", "QRadioButton", {5, 11, 17, 17}, {}, true, true);
    row("rbtn2", "QRadioButton", {5, 42, 17, 17}, {}, true, true);
    // The third mode's row, in the band between the at-time row and the title: greyed until
    // its radio button is chosen, with the first kind's input shown; the digits' place for a
    // waiting run hidden.
    row("rbtn3", "QRadioButton", {5, 68, 17, 17}, {}, true, true);
    row("cbxCondition1", "veltrano::PopupComboBox", {23, 66, 73, 20}, u"程序退出"_s, false, true);
    row("cbxProgram1", "veltrano::PopupComboBox", {100, 66, 160, 20}, {}, false, true);
    // The first input of each condition kind starts at the same point, (100, 66), as cbxProgram1
    // does. Showing two kinds at once would lay them over each other.
    row("seIdleMinute1", "QSpinBox", {100, 66, 49, 20}, u"20"_s, false, false);
    row("lblIdleMinute1", "QLabel", {153, 70, 33, 13}, u"分钟"_s, true, false);
    row("seQuietRate1", "QSpinBox", {100, 66, 64, 20}, u"50"_s, false, false);
    row("lblQuietRate1", "QLabel", {166, 70, 26, 13}, u"KB/s"_s, true, false);
    row("seQuietMinute1", "QSpinBox", {193, 66, 42, 20}, u"5"_s, false, false);
    row("lblQuietMinute1", "QLabel", {237, 70, 24, 13}, u"分钟"_s, true, false);
    row("lblProgress1", "QLabel", {5, 120, 255, 52}, {}, true, false);

    // Settings page: the reminder options wait for their check box.
    row("imgConfig1", "veltrano::PictureBox", {0, 0, 265, 233}, {}, true, true);
    // The shown column holds the control's own state, not whether it can be seen: these rows say
    // true although their page pConfig1 is hidden.
    row("cbxAStart1", "QCheckBox", {48, 20, 109, 17}, u"开机启动"_s, true, true);
    row("cbxShowtime1", "QCheckBox", {48, 39, 173, 17}, u"右下角显示倒计时进度"_s, true, true);
    row("cbxTopLform1", "QCheckBox", {48, 60, 133, 17}, u"置顶倒计时窗体"_s, true, true);
    row("GroupBox1", "QGroupBox", {40, 79, 185, 80}, u"倒计时提醒"_s, true, true);
    row("Label6", "QLabel", at(157, 18), u"分"_s, true, true);
    row("cbxScreen1", "QCheckBox", {28, 58, 141, 17}, u"开启屏幕边框提示"_s, false, true);
    row("cbxLMinuteSound1", "QCheckBox", {28, 39, 109, 17}, u"开启声音提示"_s, false, true);
    row("seLMinute1", "QSpinBox", {104, 14, 49, 22}, u"5"_s, false, true);
    row("cbxLMinute1", "QCheckBox", {8, 18, 93, 17}, u"倒计时提醒"_s, true, true);
}

void TestMainWindow::inventory()
{
    QFETCH(QByteArray, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);

    // The tag of the current row is the object name of the control to look up.
    const ControlState state = StateOf(f->find(QTest::currentDataTag()));
    QCOMPARE(state.className, className);
    // A label sized to its text depends on the font, so only its corner is compared, and its size
    // merely has to be non-empty.
    if (geometry.width() == ByText) {
        QCOMPARE(state.geometry.topLeft(), geometry.topLeft());
        QVERIFY(!state.geometry.isEmpty());
    } else {
        QCOMPARE(state.geometry, geometry);
    }
    QCOMPARE(state.text, text);
    QCOMPARE(state.enabled, enabled);
    QCOMPARE(state.shown, shown);
}

// Covers what the inventory table cannot hold: ranges, list entries, check marks, pictures, the
// tray and the overlay before any run has been started.
void TestMainWindow::startupState()
{
    TfShutDown1 &window = *f->window;
    QCOMPARE(window.size(), QSize(282, 403));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.isVisible());

    QVERIFY(f->control<QRadioButton>("rbtn1")->isChecked());
    QVERIFY(!f->control<QRadioButton>("rbtn2")->isChecked());
    const auto *hours = f->control<QSpinBox>("seHour1");
    const auto *minutes = f->control<QSpinBox>("seMinute1");
    const auto *lead = f->control<QSpinBox>("seLMinute1");
    // Minimum, maximum and value are compared as one list. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    QCOMPARE((QList<int>{hours->minimum(), hours->maximum(), hours->value()}), (QList<int>{0, 99, 1}));
    QCOMPARE((QList<int>{minutes->minimum(), minutes->maximum(), minutes->value()}), (QList<int>{0, 60, 0}));
    QCOMPARE((QList<int>{lead->minimum(), lead->maximum(), lead->value()}), (QList<int>{1, 20, 5}));

    const auto *list = f->control<QComboBox>("cbxShutdownItem1");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    // Written out: the catalogue the window fills the list from is what is under test.
    QCOMPARE(entries,
             (QStringList{u"闹铃"_s, u"重启"_s, u"关机"_s, u"注销"_s, u"睡眠"_s, u"待机"_s, u"休眠"_s, u"关显示器"_s,
                          u"锁定"_s, u"断开ADSL"_s}));
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(f->control<QWidget>("sbStopOverSound1")->toolTip(), u"停止闹铃"_s);

    // The name goes along as the failure message, since the line alone would not tell which box
    // was checked.
    for (const char *name :
         {"cbxAStart1", "cbxShowtime1", "cbxTopLform1", "cbxLMinute1", "cbxLMinuteSound1", "cbxScreen1"})
        QVERIFY2(!f->control<QCheckBox>(name)->isChecked(), name);

    // Nothing runs: no tick armed, idle pictures, the tray at rest with its hint.
    QVERIFY(!f->timer.isArmed());
    QVERIFY(!f->running());
    QVERIFY(f->targetMinuteText().isEmpty());
    // The expected pictures are requested at the window's own pixel ratio; at another ratio their
    // pixel sizes would differ and the comparison would fail.
    const qreal dpr = window.devicePixelRatioF();
    const auto *start = f->control<SkinButton>("rbtnStartOrStop1");
    QVERIFY(samePicture(start->upPicture(), artwork::startStopImage(0, dpr)));
    QVERIFY(samePicture(start->hotPicture(), artwork::startStopImage(1, dpr)));
    TrayIcon *tray = window.trayIcon();
    QCOMPARE(tray->hint(), u"Veltrano-双击显示主窗体"_s);
    QVERIFY(!tray->animate());
    // The interval is already set while the animation is off.
    QCOMPARE(tray->interval().count(), 500);
    QCOMPARE(tray->iconIndex(), 0);

    // The overlay waits hidden for a run.
    QVERIFY(!f->overlay->isVisible());
    // The text width is 0 until PaintRemaining is first called.
    QCOMPARE(f->overlayTextWidth(), 0);
}

// Each row lists names in their expected relative order, and its first name is where the walk
// starts. Widgets that are not listed may lie between them without failing the row.
void TestMainWindow::tabOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("window") << QStringList{u"rbtnMinimize1"_s, u"rbtnClose1"_s, u"rbtnMission1"_s, u"rbtnConfig1"_s,
                                           u"rbtnStartOrStop1"_s};
    // rbtn2 ends this row and opens the next, which ties the two together: the condition row has
    // to come after these controls.
    QTest::newRow("schedule page") << QStringList{u"cbxShutdownItem1"_s, u"seHour1"_s, u"seMinute1"_s, u"dtpDate1"_s,
                                                  u"dtpTime1"_s,         u"rbtn1"_s,   u"rbtn2"_s};
    // The third mode's row follows the page's other controls.
    QTest::newRow("condition row") << QStringList{u"rbtn2"_s,         u"rbtn3"_s,         u"cbxCondition1"_s,
                                                  u"cbxProgram1"_s,   u"seIdleMinute1"_s, u"seQuietRate1"_s,
                                                  u"seQuietMinute1"_s};
    QTest::newRow("settings page") << QStringList{u"cbxAStart1"_s, u"cbxShowtime1"_s, u"cbxTopLform1"_s,
                                                  u"GroupBox1"_s};
    QTest::newRow("reminder group") << QStringList{u"cbxScreen1"_s, u"cbxLMinuteSound1"_s, u"seLMinute1"_s,
                                                   u"cbxLMinute1"_s};
}

void TestMainWindow::tabOrder()
{
    QFETCH(QStringList, order);
    // The walk begins at the row's first control and goes once round the ring, keeping the listed
    // names only, so equality means both that all were reached and that their order is right.
    QCOMPARE(focusOrder(f->find(order.first().toLatin1().constData()), order), order);
}

void TestMainWindow::pageSwitching()
{
    auto *mission = f->control<QWidget>("pMission1");
    auto *config = f->control<QWidget>("pConfig1");
    const auto *missionImage = f->control<PictureBox>("imgMission1");
    const auto *configImage = f->control<PictureBox>("imgConfig1");
    auto *missionButton = f->control<SkinButton>("rbtnMission1");
    auto *configButton = f->control<SkinButton>("rbtnConfig1");
    // Kept from before any click, to compare with the button's picture after all the switching.
    const QImage missionUp = missionButton->upPicture().toImage();
    QVERIFY(configImage->canvas().isNull()); // drawn only when its page is first shown

    WindowFixture::click(configButton);
    QVERIFY(config->isVisible());
    QVERIFY(!mission->isVisible());
    QVERIFY(!configImage->canvas().isNull());

    // The page already shown: drawn again, nothing else changes.
    auto before = Snapshot(f->window.get());
    // The cache key changes when an image is replaced or painted on, even with the same result. A
    // new key with equal pixels therefore proves that the page was drawn again and came out the
    // same.
    qint64 drawing = configImage->canvas().cacheKey();
    const QImage configDrawing = configImage->canvas();
    WindowFixture::click(configButton);
    QVERIFY(configImage->canvas().cacheKey() != drawing);
    QCOMPARE(configImage->canvas(), configDrawing);
    QCOMPARE(ChangedControls(before, Snapshot(f->window.get())), QStringList());

    WindowFixture::click(missionButton);
    QVERIFY(mission->isVisible());
    QVERIFY(!config->isVisible());

    // The snapshot is taken after the switch back, so it holds only what the second click on the
    // same button might change.
    before = Snapshot(f->window.get());
    drawing = missionImage->canvas().cacheKey();
    const QImage missionDrawing = missionImage->canvas();
    WindowFixture::click(missionButton);
    QVERIFY(missionImage->canvas().cacheKey() != drawing);
    QCOMPARE(missionImage->canvas(), missionDrawing);
    QCOMPARE(ChangedControls(before, Snapshot(f->window.get())), QStringList());

    // Page buttons keep their own look: only the page shown marks the current page.
    QCOMPARE(missionButton->upPicture().toImage(), missionUp);
}

void TestMainWindow::missionPageDrawing()
{
    // Drawn when the window was shown.
    const QImage canvas = f->control<PictureBox>("imgMission1")->canvas();
    QVERIFY(!canvas.isNull());
    // The points below are in window units; at a pixel ratio of 2 the point (90, 35) is read from
    // canvas pixel (180, 70).
    const qreal dpr = canvas.devicePixelRatio();
    QCOMPARE(canvas.size(), QSize(265, 233) * dpr);
    const auto pixel = [&](int x, int y) {
        return canvas.pixelColor(QPointF(x * dpr, y * dpr).toPoint());
    };

    const QColor lineColour(42, 119, 199);
    const QList<QPoint> onLines{{5, 35},   {90, 35},  {179, 35}, // rule under the countdown row
                                {180, 7},  {180, 40}, {180, 63}, // upright
                                {181, 6},  {220, 6},  {259, 6},  // top of the bracket
                                {181, 64}, {220, 64}, {259, 64}};
    // The message names the point, as a failure in a loop would not show which one was missed.
    for (const QPoint &p : onLines)
        QVERIFY2(pixel(p.x(), p.y()) == lineColour, qPrintable(u"no line at %1,%2"_s.arg(p.x()).arg(p.y())));

    // Everything else is left to the page colour beneath.
    const QList<QPoint> offLines{{2, 2},    {90, 20}, {90, 50},   {175, 20}, {185, 35},
                                 {220, 30}, {264, 6}, {120, 150}, {5, 230}};
    for (const QPoint &p : offLines)
        QVERIFY2(pixel(p.x(), p.y()).alpha() == 0, qPrintable(u"paint at %1,%2"_s.arg(p.x()).arg(p.y())));
}

void TestMainWindow::configPageDrawing()
{
    // The settings drawing is made when its page is first shown, so without this click the canvas
    // would be null.
    WindowFixture::click(f->control<SkinButton>("rbtnConfig1"));
    const QImage canvas = f->control<PictureBox>("imgConfig1")->canvas();
    QVERIFY(!canvas.isNull());
    // The scans below use canvas pixels directly, without the scaling of missionPageDrawing(), so
    // they hold only at ratio 1.
    QCOMPARE(canvas.devicePixelRatio(), 1.0);
    QCOMPARE(canvas.size(), QSize(265, 233));

    // Near-black is accepted, but it must be fully opaque, so untouched transparent canvas never
    // counts as part of a rule.
    const auto isBlack = [](QColor c) {
        return c.alpha() == 255 && c.red() < 40 && c.green() < 40 && c.blue() < 40;
    };
    // Each heading rule: 3 pixels of black on its row, starting where the heading's text ends
    // and running 198 pixels.
    for (const int ruleY : {12, 167}) {
        // -1 means that no column of the rule has been found yet.
        int first = -1;
        int last = -1;
        for (int x = 0; x < canvas.width(); ++x) {
            // A column counts only when all three rows are black, for the first rule rows 11, 12
            // and 13. Letters of the heading that are black on one row alone are thus passed over.
            if (isBlack(canvas.pixelColor(x, ruleY)) && isBlack(canvas.pixelColor(x, ruleY - 1))
                && isBlack(canvas.pixelColor(x, ruleY + 1))) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        // A rule that was not found leaves first at -1 and stops the case here, before first is
        // used to address pixels.
        QVERIFY2(first > 20 && first < 60, qPrintable(u"rule at y=%1 starts at %2"_s.arg(ruleY).arg(first)));
        // A run of 198 columns has a difference of 197, for example 40 to 237; up to four columns
        // more are accepted.
        QVERIFY2(last - first >= 197 && last - first <= 201,
                 qPrintable(u"rule at y=%1 runs %2..%3"_s.arg(ruleY).arg(first).arg(last)));
        // Three rows above and below the middle must be clear, which bounds the rule's thickness.
        // The look is taken 100 columns in, away from the heading.
        QCOMPARE(canvas.pixelColor(first + 100, ruleY - 3).alpha(), 0);
        QCOMPARE(canvas.pixelColor(first + 100, ruleY + 3).alpha(), 0);

        // The heading itself stands left of its rule.
        int ink = 0;
        // For the first rule this is rows 2 to 18. The columns end two short of the rule, so that
        // its own edge is not counted as ink of the heading.
        for (int y = ruleY - 10; y <= ruleY + 6; ++y) {
            for (int x = 2; x < first - 1; ++x)
                ink += canvas.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        }
        QVERIFY2(ink > 20, qPrintable(u"no heading left of the rule at y=%1"_s.arg(ruleY)));
    }

    // The about lines under the second heading; nothing between the headings.
    int aboutInk = 0;
    // Starts below row 173, the last one searched for the second heading, so the heading's ink is
    // not counted again.
    for (int y = 175; y < 233; ++y) {
        for (int x = 50; x < 250; ++x)
            aboutInk += canvas.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    QVERIFY(aboutInk > 100);
    // A sparse grid is enough to catch stray text or lines: every seventh row from 30 to 149,
    // every fifth column.
    for (int y = 30; y < 150; y += 7) {
        for (int x = 0; x < 265; x += 5)
            QCOMPARE(canvas.pixelColor(x, y).alpha(), 0);
    }
}

// Once the window is on the screen the shown check is over, whether the expose comes after
// the check begins or before: nothing of it is left to wake an idle program.
void TestMainWindow::shownCheckEndsAtFirstExpose()
{
    for (const bool exposedFirst : {false, true}) {
        QWidget window;
        window.resize(120, 80);
        window.winId(); // the native window, as the main window makes it before its show
        // The running check shows as one extra child object of the window, so the child count
        // tells whether it is still there.
        const qsizetype before = window.children().size();
        if (exposedFirst) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // The 60 seconds are far longer than the 2 seconds waited below, so the check can only
        // pass that wait by ending at the expose, not by running out.
        EnsureShown(&window, std::chrono::seconds(60));
        if (!exposedFirst) {
            // Looked at only in this order: with the window already exposed the check may be over
            // at once.
            QCOMPARE(window.children().size(), before + 1);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        TRY_COMPARE_WITH_TIMEOUT(window.children().size(), before, 2000);
    }
}

void TestMainWindow::minimiseWithoutTray()
{
    // The offscreen platform has no tray: hiding would lose the window for good.
    QVERIFY(!f->window->trayIcon()->isAvailable());
    WindowFixture::click(f->control<SkinButton>("rbtnMinimize1"));
    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().title, u"提示"_s);
    QCOMPARE(notices.first().icon, QMessageBox::Information);
    QVERIFY(notices.first().text.contains(u"托盘"_s));
    // The notice takes the place of hiding; it does not come on top of it.
    QVERIFY(f->window->isVisible());
}

void TestMainWindow::trayDoubleClickShowsAndRaises()
{
    TfShutDown1 &window = *f->window;
    // Moved to a place of its own, so that the position check after the return tells a kept
    // position from a default one.
    window.move(300, 200);
    // The settings page is put in front so that the redraw of the hidden schedule page, and the
    // page staying as it was, can both be seen.
    WindowFixture::click(f->control<SkinButton>("rbtnConfig1"));
    const auto *missionImage = f->control<PictureBox>("imgMission1");
    const qint64 drawing = missionImage->canvas().cacheKey();

    window.hide();
    // The signal is emitted by hand because this platform has no tray icon to click.
    Q_EMIT window.trayIcon()->leftDoubleClicked();
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.pos(), QPoint(300, 200));
    // (Raising and activation are left to the X11 test: this platform has neither.)
    // Coming back redraws the schedule page's lines, whichever page is shown; the page stays.
    QVERIFY(missionImage->canvas().cacheKey() != drawing);
    QVERIFY(f->control<QWidget>("pConfig1")->isVisible());

    // Already visible: only brought to the front.
    const auto before = Snapshot(&window);
    // Taken afresh after the first return; if it stays the same, the second gesture has drawn
    // nothing.
    const qint64 redrawn = missionImage->canvas().cacheKey();
    Q_EMIT window.trayIcon()->leftDoubleClicked();
    QVERIFY(window.isVisible());
    QCOMPARE(missionImage->canvas().cacheKey(), redrawn);
    QCOMPARE(ChangedControls(before, Snapshot(&window)), QStringList());
}

// The activation column is the text expected to reach the activation request. The tray and overlay
// rows have none to pass on, but still expect one request.
void TestMainWindow::waysBackShareOneOperation_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("activation");
    QTest::newRow("tray gesture or menu") << u"tray"_s << QString();
    QTest::newRow("overlay double click") << u"overlay"_s << QString();
    QTest::newRow("later launch") << u"show"_s << u"panel/veltrano/1-0-h_TIME42"_s;
    QTest::newRow("later launch with options") << u"apply"_s << u"token"_s;
}

void TestMainWindow::waysBackShareOneOperation()
{
    QFETCH(QString, way);
    QFETCH(QString, activation);
    TfShutDown1 &window = *f->window;
    // Minimised as well as hidden, so that a way back which only shows the window would leave it
    // minimised and fail below.
    window.showMinimized();
    window.hide();
    // Drops requests made while the window was being set up; the comparison below expects exactly
    // one.
    f->activation.requests.clear();

    if (way == u"tray")
        Q_EMIT window.trayIcon()->leftDoubleClicked();
    else if (way == u"overlay")
        f->overlay->FormDblClick();
    else if (way == u"show")
        QCOMPARE(window.AnswerInstanceRequest({InstanceCall::Show, {}, activation}).status, 0);
    else
        QCOMPARE(window.AnswerInstanceRequest({InstanceCall::Apply, {u"--action"_s, u"锁定"_s}, activation}).status, 0);

    // One entry with the row's own text: a second request, a missing one or a lost text would each
    // fail.
    QCOMPARE(f->activation.requests, QStringList{activation});
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}

void TestMainWindow::overlayPaintsWhileHidden()
{
    TfMessage1 &overlay = *f->overlay;
    // Painting measures the text even though the overlay is hidden, which gives it its width
    // before it is first shown.
    overlay.PaintRemaining(u"00:00:59"_s);
    QVERIFY(!overlay.isVisible());
    QCOMPARE(overlay.remainingText(), u"00:00:59"_s);
    const int shortWidth = f->overlayTextWidth();
    QVERIFY(shortWidth > 0);

    // Nine characters instead of eight, so the measured width has to grow.
    overlay.PaintRemaining(u"100:00:00"_s);
    QVERIFY(!overlay.isVisible());
    QVERIFY(f->overlayTextWidth() > shortWidth);
}

void TestMainWindow::overlaySizeAndPlace()
{
    TfMessage1 &overlay = *f->overlay;
    QVERIFY(overlay.windowFlags().testFlag(Qt::FramelessWindowHint));
    overlay.PaintRemaining(u"00:00:59"_s);
    // Taken before the overlay is shown, because showing is what turns the text width into the
    // window's size.
    const int width = f->overlayTextWidth();
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    // No panel on this screen: the bottom edge lies on the screen's.
    QCOMPARE(TfMessage1::TaskbarHeight(), 0);
    // Bottom right corner of the screen: the top is 1080 - 40 = 1040, and a text 150 wide would
    // start at 1920 - 150 = 1770.
    QCOMPARE(overlay.geometry(), QRect(1920 - width, 1040, width, 40));

    // While shown it keeps its size: a longer text is cut off at the right edge.
    overlay.PaintRemaining(u"100:00:00"_s);
    // The measured width follows the new text at once, while the window's geometry still has the
    // old one.
    QVERIFY(f->overlayTextWidth() > width);
    QCOMPARE(overlay.geometry(), QRect(1920 - width, 1040, width, 40));

    // Shown again, it is sized and placed afresh.
    overlay.hide();
    overlay.show();
    QCOMPARE(overlay.geometry(), QRect(1920 - f->overlayTextWidth(), 1040, f->overlayTextWidth(), 40));
}

void TestMainWindow::overlayKeepsItsText()
{
    TfMessage1 &overlay = *f->overlay;
    // The only paint in this case; both rounds below must draw from the text kept here.
    overlay.PaintRemaining(u"00:04:59"_s);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));

    // Whenever it is drawn, not only when a tick paints it: red digits on black at once.
    for (int round = 0; round < 2; ++round) {
        const QImage shot = overlay.grab().toImage();
        // The shot is in device pixels, so the widget's size is scaled before the comparison.
        QCOMPARE(shot.size(), overlay.size() * overlay.devicePixelRatioF());
        const int red = countPixels(shot, shot.rect(), isRed);
        const int black =
            countPixels(shot, shot.rect(), [](QColor c) { return c.red() < 20 && c.green() < 20 && c.blue() < 20; });
        QVERIFY2(red > 50, qPrintable(u"%1 red pixels"_s.arg(red)));
        // Black has to fill more than half of the shot, which tells digits on a black ground from
        // a surface filled with red.
        QVERIFY(black > shot.width() * shot.height() / 2);
        // Hidden and shown again (as a tick that uncovers it would), still without a paint.
        overlay.hide();
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    }
}

void TestMainWindow::overlayDoubleClickTogglesWindow()
{
    TfMessage1 &overlay = *f->overlay;
    overlay.PaintRemaining(u"00:00:10"_s);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));

    // The same gesture goes both ways: the first double click hides the visible main window, the
    // second brings it back. The overlay must stay shown throughout, or it could not take the
    // second one.
    QTest::mouseDClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!f->window->isVisible());
    QTest::mouseDClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(f->window->isVisible());
    QVERIFY(overlay.isVisible());
}

void TestMainWindow::closeButtonQuits()
{
    // A run in progress ends without its action.
    WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
    QVERIFY(f->running());

    // The spy has to exist before the loop runs, or it would miss the signal.
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    // The click is handed over to be made inside the event loop, since quitting has an effect only
    // while the loop runs. The result is the loop's exit code.
    QCOMPARE(WindowFixture::execUntilQuit([this] { WindowFixture::click(f->control<SkinButton>("rbtnClose1")); }), 0);
    QCOMPARE(aboutToQuit.count(), 1);
    QVERIFY(f->actions.performed.isEmpty());
    // The action chosen at start is the alarm, so the sound is checked too, besides the list of
    // performed actions.
    QCOMPARE(f->alarmSound.plays, 0);
}

// Creates the QApplication that the widgets need and runs the cases. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
