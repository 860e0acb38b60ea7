// What assistive technology and a keyboard user get from the main window: a name and role for
// every control, the start button's name following the run, the overlay and the screen frame
// left out of the windows to visit, the Tab key's walk, the keys that press a picture button,
// and a visible focus. On the offscreen platform; the AT-SPI bridge itself is tested end to end.
#include "WindowTest.h"

#include "AssistiveTechnology.h"
#include "ScreenFrameFlasher.h"
#include "SkinButton.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"
#include "TryMacros.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The object names of the widgets that Tab visits from first until it comes back.
QStringList tabWalk(QWidget *first)
{
    QStringList seen;
    first->setFocus(Qt::TabFocusReason);
    QWidget *focused = QApplication::focusWidget();
    for (int i = 0; i < 40 && focused; ++i) {
        seen << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        if (focused == first)
            break;
    }
    return seen;
}

} // namespace

class TestAccessibility : public WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void names_data();
    void names();
    void everyFocusableControlIsNamed();
    void startButtonFollowsTheRun();
    void decorationIsNoWindowToVisit();
    void tabWalk_data();
    void tabWalk();
    void keysPressPictureButtons_data();
    void keysPressPictureButtons();
    void focusIsVisible();

private:
    void prepareCase() override;
};

// As main() does: Qt 6.8 makes and keeps a window's accessible interface while the window is
// built, so the factory must be in place before the first window.
void TestAccessibility::initTestCase()
{
    InstallAccessibleApplication();
}

void TestAccessibility::prepareCase()
{
    // The keyboard cases need the window active; asked as a user's click would, through the
    // platform (QApplication::setActiveWindow is deprecated since Qt 6.5).
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
}

void TestAccessibility::names_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");

    QTest::newRow("window") << u"fShutDown1"_s << u"Veltrano1.0"_s << QAccessible::Window;
    QTest::newRow("minimise") << u"rbtnMinimize1"_s << u"最小化到托盘"_s << QAccessible::Button;
    QTest::newRow("close") << u"rbtnClose1"_s << u"关闭"_s << QAccessible::Button;
    QTest::newRow("schedule page button") << u"rbtnMission1"_s << u"任务"_s << QAccessible::Button;
    QTest::newRow("settings page button") << u"rbtnConfig1"_s << u"设置"_s << QAccessible::Button;
    QTest::newRow("start") << u"rbtnStartOrStop1"_s << u"开始"_s << QAccessible::Button;
    QTest::newRow("stop alarm") << u"sbStopOverSound1"_s << u"停止闹铃"_s << QAccessible::Button;
    // On Linux a list is named by the entry it shows; its description says what it is for.
    QTest::newRow("action list") << u"cbxShutdownItem1"_s << u"闹铃"_s << QAccessible::ComboBox;
    QTest::newRow("countdown mode") << u"rbtn1"_s << u"倒计时"_s << QAccessible::RadioButton;
    QTest::newRow("hours") << u"seHour1"_s << u"小时"_s << QAccessible::SpinBox;
    QTest::newRow("minutes") << u"seMinute1"_s << u"分钟"_s << QAccessible::SpinBox;
    QTest::newRow("at-time mode") << u"rbtn2"_s << u"定时"_s << QAccessible::RadioButton;
    QTest::newRow("date") << u"dtpDate1"_s << u"日期"_s << QAccessible::SpinBox;
    QTest::newRow("time") << u"dtpTime1"_s << u"时间"_s << QAccessible::SpinBox;
    QTest::newRow("hour digits") << u"lblHour1"_s << u"01"_s << QAccessible::StaticText;
    QTest::newRow("condition mode") << u"rbtn3"_s << u"条件"_s << QAccessible::RadioButton;
    QTest::newRow("condition list") << u"cbxCondition1"_s << u"程序退出"_s << QAccessible::ComboBox;
    QTest::newRow("program") << u"cbxProgram1"_s << u"程序"_s << QAccessible::ComboBox;
    QTest::newRow("idle minutes") << u"seIdleMinute1"_s << u"无人操作分钟数"_s << QAccessible::SpinBox;
    QTest::newRow("quiet rate") << u"seQuietRate1"_s << u"网速 KB/s"_s << QAccessible::SpinBox;
    QTest::newRow("quiet minutes") << u"seQuietMinute1"_s << u"网络空闲分钟数"_s << QAccessible::SpinBox;
    QTest::newRow("log-on start") << u"cbxAStart1"_s << u"开机启动"_s << QAccessible::CheckBox;
    QTest::newRow("overlay option") << u"cbxShowtime1"_s << u"右下角显示倒计时进度"_s << QAccessible::CheckBox;
    QTest::newRow("topmost option") << u"cbxTopLform1"_s << u"置顶倒计时窗体"_s << QAccessible::CheckBox;
    QTest::newRow("reminder group") << u"GroupBox1"_s << u"倒计时提醒"_s << QAccessible::Grouping;
    QTest::newRow("reminder") << u"cbxLMinute1"_s << u"倒计时提醒"_s << QAccessible::CheckBox;
    QTest::newRow("lead minutes") << u"seLMinute1"_s << u"提前提醒分钟数"_s << QAccessible::SpinBox;
    QTest::newRow("sound") << u"cbxLMinuteSound1"_s << u"开启声音提示"_s << QAccessible::CheckBox;
    QTest::newRow("screen border") << u"cbxScreen1"_s << u"开启屏幕边框提示"_s << QAccessible::CheckBox;
    QTest::newRow("about") << u"imgConfig1"_s << u"关于"_s << QAccessible::Client;
}

void TestAccessibility::names()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);

    QAccessibleInterface *iface = accessible(f->find(control.toLatin1().constData()));
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->role(), role);
}

// Whatever the keyboard can reach says what it is; the picture-only ones say what they do.
void TestAccessibility::everyFocusableControlIsNamed()
{
    QStringList unnamed;
    QStringList undescribed;
    for (QWidget *widget : f->window->findChildren<QWidget *>()) {
        // Qt's own parts (a spinner's text field) are spoken for by the control they belong to.
        if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().startsWith(u"qt_"))
            continue;
        // A combo box's list lives in a popup window of its own, hidden until opened: the combo
        // box is the control.
        if (widget->window() != f->window.get())
            continue;
        const QAccessibleInterface *iface = accessible(widget);
        if (!iface
            || (iface->text(QAccessible::Name).trimmed().isEmpty()
                && iface->text(QAccessible::Description).trimmed().isEmpty()))
            unnamed << widget->objectName();
        if (qobject_cast<SkinButton *>(widget) && iface && iface->text(QAccessible::Description).isEmpty())
            undescribed << widget->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
    QVERIFY2(undescribed.isEmpty(), qPrintable(undescribed.join(u", ")));
}

void TestAccessibility::startButtonFollowsTheRun()
{
    auto *button = f->control<SkinButton>("rbtnStartOrStop1");
    QAccessibleInterface *iface = accessible(button);
    QCOMPARE(iface->text(QAccessible::Name), u"开始"_s);
    // Pressed as a screen reader presses it.
    QVERIFY(iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    TRY_COMPARE(iface->text(QAccessible::Name), u"停止"_s);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    TRY_COMPARE(iface->text(QAccessible::Name), u"开始"_s);
}

void TestAccessibility::decorationIsNoWindowToVisit()
{
    ScreenFrameFlasher flasher;
    flasher.flash();
    f->overlay->PaintRemaining(u"00:00:59"_s);
    f->overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(f->overlay.get()));

    QStringList shown;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible())
            shown << window->objectName();
    }
    // Six windows are on screen: the main window, the overlay and four edges...
    QCOMPARE(shown.size(), 6);

    // ...and a screen reader is offered the main window alone.
    QAccessibleInterface *application = accessible(qApp);
    QVERIFY(application);
    QStringList offered;
    for (int i = 0; i < application->childCount(); ++i)
        offered << application->child(i)->object()->objectName();
    QCOMPARE(offered, QStringList{u"fShutDown1"_s});
    QCOMPARE(application->indexOfChild(accessible(f->window.get())), 0);
    QCOMPARE(application->indexOfChild(accessible(f->overlay.get())), -1);
}

void TestAccessibility::tabWalk_data()
{
    QTest::addColumn<bool>("settingsPage");
    QTest::addColumn<bool>("atTime");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<QStringList>("walk");

    const QStringList header{u"rbtnMinimize1"_s, u"rbtnClose1"_s, u"rbtnMission1"_s, u"rbtnConfig1"_s,
                             u"rbtnStartOrStop1"_s};
    // Disabled inputs are passed over; of the two mode buttons the chosen one takes the focus.
    QTest::newRow("schedule page, countdown")
        << false << false << false
        << header + QStringList{u"cbxShutdownItem1"_s, u"seHour1"_s, u"seMinute1"_s, u"rbtn1"_s};
    QTest::newRow("schedule page, at a time")
        << false << true
        << false
        // Within a picker Tab goes from field to field: year, month, day; hour, minute.
        << header + QStringList{u"cbxShutdownItem1"_s, u"dtpDate1"_s, u"dtpDate1"_s, u"dtpDate1"_s,
                                u"dtpTime1"_s,         u"dtpTime1"_s, u"rbtn2"_s};
    QTest::newRow("settings page") << true << false << false
                                   << header
            + QStringList{u"cbxAStart1"_s, u"cbxShowtime1"_s, u"cbxTopLform1"_s, u"cbxLMinute1"_s};
    QTest::newRow("settings page, reminder on")
        << true << false << true
        << header + QStringList{u"cbxAStart1"_s,       u"cbxShowtime1"_s, u"cbxTopLform1"_s, u"cbxScreen1"_s,
                                u"cbxLMinuteSound1"_s, u"seLMinute1"_s,   u"cbxLMinute1"_s};
}

void TestAccessibility::tabWalk()
{
    QFETCH(bool, settingsPage);
    QFETCH(bool, atTime);
    QFETCH(bool, reminder);
    QFETCH(QStringList, walk);

    if (atTime)
        WindowFixture::click(f->control<QAbstractButton>("rbtn2"));
    if (settingsPage)
        WindowFixture::click(f->control<QAbstractButton>("rbtnConfig1"));
    if (reminder)
        WindowFixture::click(f->control<QCheckBox>("cbxLMinute1"));
    QCOMPARE(::tabWalk(f->find("rbtnMinimize1")).join(u' '), walk.join(u' '));
}

void TestAccessibility::keysPressPictureButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");

    for (const char *button : {"rbtnMission1", "rbtnConfig1", "rbtnStartOrStop1", "sbStopOverSound1"}) {
        QTest::addRow("%s, Space", button) << QString::fromLatin1(button) << int(Qt::Key_Space);
        QTest::addRow("%s, Return", button) << QString::fromLatin1(button) << int(Qt::Key_Return);
        QTest::addRow("%s, Enter", button) << QString::fromLatin1(button) << int(Qt::Key_Enter);
    }
}

void TestAccessibility::keysPressPictureButtons()
{
    QFETCH(QString, button);
    QFETCH(int, key);

    auto *pressed = f->control<QAbstractButton>(button.toLatin1().constData());
    pressed->show();
    pressed->setFocus(Qt::TabFocusReason);
    QVERIFY(pressed->hasFocus());
    QSignalSpy clicks(pressed, &QAbstractButton::clicked);
    QTest::keyClick(pressed, Qt::Key(key));
    QCOMPARE(clicks.size(), 1);
    // A second press undoes a start, so that the fixture ends with no run.
    if (button == u"rbtnStartOrStop1") {
        QTest::keyClick(pressed, Qt::Key(key));
        QCOMPARE(clicks.size(), 2);
    }
}

// The focus ring shows on the blue header: light and dark pixels on the button's edge.
void TestAccessibility::focusIsVisible()
{
    for (const char *name : {"rbtnMinimize1", "rbtnMission1", "rbtnStartOrStop1"}) {
        auto *button = f->control<SkinButton>(name);
        // Focus given by the window system, as at start-up: no ring yet.
        button->setFocus(Qt::ActiveWindowFocusReason);
        const QImage plain = button->grab().toImage();
        f->find("cbxShutdownItem1")->setFocus(Qt::TabFocusReason);
        QVERIFY(button->grab().toImage() == plain);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QVERIFY2(plain != focused, name);
        int white = 0;
        int black = 0;
        for (int x = 0; x < focused.width(); ++x) {
            const QColor top = focused.pixelColor(x, 0);
            white += top == Qt::white;
            black += top == Qt::black;
        }
        QVERIFY2(white > 0 && black > 0, name);
        button->clearFocus();
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
