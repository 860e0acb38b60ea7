// The warning window on a real X server with openbox: in front of the others without taking
// the keyboard from the window the user types in, yet reached by the keyboard once clicked, on
// the desktop the user looks at, and announced to assistive technology.
#include "WindowTest.h"

#include "DBusMock.h"
#include "SkinButton.h"
#include "TfShutDown1.h"
#include "TryMacros.h"
#include "X11Tools.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

constexpr int PowerOffEntry = 2; // "关机" in the action list

QList<QObject *> alertsSent;

void recordAlerts(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Alert)
        alertsSent << event->object();
}

QString xdotool(const QStringList &args)
{
    return X11Tool(u"xdotool"_s, args);
}

} // namespace

class TestWarningX11 : public WindowTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keepsTheFocusWhereItIs_data();
    void keepsTheFocusWhereItIs();
    void takesTheKeyboardWhenClicked();
    void onTheCurrentDesktop();
    void announcedAsAlert();

private:
    std::unique_ptr<DBusMock> m_a11yBus;
    // Starts a one-minute 关机 run and waits until the window manager shows its warning above.
    QWidget *startWarnedRun()
    {
        f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(PowerOffEntry);
        f->control<QSpinBox>("seMinute1")->setValue(1);
        f->control<QSpinBox>("seHour1")->setValue(0);
        WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
        QWidget *warning = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == u"Veltrano - 即将关机"_s)
                warning = top;
        }
        if (!warning || !QTest::qWaitForWindowExposed(warning))
            return nullptr;
        if (!QTest::qWaitFor([warning] { return NetWmState(*warning).contains(u"_NET_WM_STATE_ABOVE"_s); }))
            return nullptr;
        return warning;
    }
};

void TestWarningX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    if (QStandardPaths::findExecutable(u"xprop"_s).isEmpty() || QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xprop or xdotool is not installed");
    // A stand-in for the accessibility bus switches Qt's bridge on, as a screen reader does:
    // events then flow.
    RequirePrivateBuses();
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    m_a11yBus = DBusMock::startObject(DBusMock::Bus::Session, u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s);
    QVERIFY2(m_a11yBus->isReady(), qPrintable(m_a11yBus->error()));
    QVERIFY(m_a11yBus->addMethod(u"org.a11y.Bus"_s, u"GetAddress"_s, {}, u"s"_s,
                                 u"ret = '"_s + qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") + u"'"_s));
}

void TestWarningX11::keepsTheFocusWhereItIs_data()
{
    QTest::addColumn<bool>("textField");
    QTest::newRow("the main window") << false;
    QTest::newRow("a text field being typed in") << true;
}

void TestWarningX11::keepsTheFocusWhereItIs()
{
    QFETCH(bool, textField);
    QLineEdit field;
    field.setWindowTitle(u"editor"_s);
    QWidget *focused = f->window.get();
    if (textField) {
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        focused = &field;
    }
    focused->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(focused));
    if (textField) {
        xdotool({u"type"_s, u"ab"_s});
        TRY_COMPARE(field.text(), u"ab"_s);
    }

    QWidget *warning = startWarnedRun();
    QVERIFY(warning);
    // openbox decides on the focus as it maps the window; a moment for a focus change to arrive.
    QTest::qWait(300);
    QCOMPARE(QGuiApplication::focusWindow(), focused->windowHandle());
    QCOMPARE(xdotool({u"getwindowfocus"_s}).trimmed(), QString::number(focused->windowHandle()->winId()));
    if (textField) {
        xdotool({u"type"_s, u"cd"_s});
        TRY_COMPARE(field.text(), u"abcd"_s);
    }
}

void TestWarningX11::takesTheKeyboardWhenClicked()
{
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    QWidget *warning = startWarnedRun();
    QVERIFY(warning);
    const auto *text = warning->findChild<QLabel *>(u"lblWarningText1"_s);
    const QPoint onText = text->mapTo(warning, text->rect().center());
    const QString id = QString::number(warning->windowHandle()->winId());
    xdotool({u"mousemove"_s, u"--window"_s, id, QString::number(onText.x()), QString::number(onText.y()), u"click"_s,
             u"1"_s});
    TRY_COMPARE(QGuiApplication::focusWindow(), warning->windowHandle());

    // The keyboard reaches its first answer, 推迟10分钟.
    xdotool({u"key"_s, u"Return"_s});
    TRY_VERIFY(!warning->isVisible());
    QVERIFY(f->running());
    QVERIFY(f->run.status().secondsLeft > 600);
}

// A warning comes up on the desktop shown now, also when an earlier one was on another.
void TestWarningX11::onTheCurrentDesktop()
{
    QWidget *warning = startWarnedRun();
    QVERIFY(warning);
    TRY_VERIFY(WindowProperty(*warning, u"_NET_WM_DESKTOP"_s).endsWith(u"= 0\n"_s));
    f->runWarnings.press(u"postpone"_s);
    QVERIFY(!warning->isVisible());
    QVERIFY(WaitWithdrawn(*warning));

    xdotool({u"set_desktop"_s, u"1"_s});
    TRY_COMPARE(xdotool({u"get_desktop"_s}).trimmed(), u"1"_s);
    f->advance(10 * 60'000);
    QVERIFY(warning->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(warning));
    TRY_VERIFY2(WindowProperty(*warning, u"_NET_WM_DESKTOP"_s).endsWith(u"= 1\n"_s),
                qPrintable(WindowProperty(*warning, u"_NET_WM_DESKTOP"_s)));
    xdotool({u"set_desktop"_s, u"0"_s});
}

// Once, as it comes up. Qt's AT-SPI bridge passes the alert event over (a reader learns of the
// alert from its showing and its role); on Windows it plays the alert's sound.
void TestWarningX11::announcedAsAlert()
{
    TRY_VERIFY(QAccessible::isActive());
    alertsSent.clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(recordAlerts);
    QWidget *warning = startWarnedRun();
    QAccessible::installUpdateHandler(previous);
    QVERIFY(warning);
    QCOMPARE(alertsSent, QList<QObject *>{warning});
}

QTEST_MAIN(TestWarningX11)
#include "tst_warning_x11.moc"
