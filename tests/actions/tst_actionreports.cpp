// What the user is told when an action cannot be done, end to end: the window with the real
// Linux backends, python-dbusmock services on private buses, the notification service's
// mock as the desktop, and the real X server (which has no DPMS).
#include "ActionSteps.h"
#include "DBusMock.h"
#include "DesktopNotifier.h"
#include "LinuxSystemActions.h"
#include "TfShutDown1.h"
#include "TryMacros.h"
#include "WindowTest.h"

#include <QTest>

using namespace veltrano;
using namespace veltrano::test;

namespace {

using Mock = std::unique_ptr<DBusMock>;

// Which backend service a case puts on the bus. None leaves the bus without one, and LogindDenying
// is a running logind that refuses a single call.
enum class Service { None, Logind, LogindDenying, NetworkManagerEthernetOnly };

// Gives null for None and otherwise hands ownership of the mock to the caller. A mock that did not
// come up is returned as well, so the caller has to check isReady() before relying on it.
Mock startService(Service service)
{
    switch (service) {
    case Service::None:
        return {};
    case Service::Logind:
        return DBusMock::logind();
    case Service::LogindDenying: {
        Mock logind = DBusMock::logind();
        // The template is extended only once the mock answers. The added PowerOff takes one
        // boolean and raises AccessDenied, so the service is present and only this call fails,
        // unlike the case with no logind at all.
        if (logind->isReady())
            logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"),
                              QStringLiteral("b"), {},
                              QStringLiteral("raise dbus.exceptions.DBusException('Access denied', "
                                             "name='org.freedesktop.DBus.Error.AccessDenied')"));
        return logind;
    }
    case Service::NetworkManagerEthernetOnly: {
        Mock nm = DBusMock::networkManager();
        // The one active connection is wired Ethernet, so NetworkManager can be reached but has no
        // dial-up connection to hang up.
        if (nm->isReady())
            AddActiveConnections(*nm, {QStringLiteral("802-3-ethernet")});
        return nm;
    }
    }
    return {};
}

// The bodies of the notifications the mock was asked to show.
QStringList shownBodies(const DBusMock &daemon)
{
    QStringList bodies;
    for (const MockCall &call : daemon.calls()) {
        // Body is the fifth argument of the desktop Notify call, after application name, replaced
        // id, icon and summary, hence index 4. Other calls the daemon recorded are passed over.
        if (call.method == u"Notify")
            bodies << call.arguments.value(4).toString();
    }
    return bodies;
}

} // namespace

// Test data columns carry their values as meta-types. The macro specialises a Qt template, so it
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Service)

class TestActionReports final : public WindowTest
{
    Q_OBJECT

public:
    // A case opens the window on the real backends, once it has started their services.
    TestActionReports()
        : WindowTest({.open = false})
    {
    }

private Q_SLOTS:
    void initTestCase();

    void failedActionIsNotified_data();
    void failedActionIsNotified();
    void unavailableActionIsNotifiedAtStart();

private:
    void prepareCase() override;
    void endCase() override;

    Mock m_daemon;
};

void TestActionReports::initTestCase()
{
    RequirePrivateBuses();
}

void TestActionReports::prepareCase()
{
    // Replaced for each case, so the bodies compared later hold nothing from an earlier one.
    m_daemon = DBusMock::notificationDaemon();
    QVERIFY2(m_daemon->isReady(), qPrintable(m_daemon->error()));
}

void TestActionReports::endCase()
{
    m_daemon.reset();
}

void TestActionReports::failedActionIsNotified_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");

    QTest::newRow("logind absent") << Service::None << QStringLiteral("关机")
                                   << QStringLiteral("“关机”未能执行：系统服务不可用");
    QTest::newRow("PowerOff denied") << Service::LogindDenying << QStringLiteral("关机")
                                     << QStringLiteral("“关机”未能执行：没有执行此操作的权限");
    // Shares Service::None with the first row; the action text alone decides which absent service
    // is reported.
    QTest::newRow("NetworkManager absent")
        << Service::None << QStringLiteral("断开ADSL") << QStringLiteral("“断开ADSL”未能执行：系统服务不可用");
    QTest::newRow("no dial-up connection") << Service::NetworkManagerEthernetOnly << QStringLiteral("断开ADSL")
                                           << QStringLiteral("“断开ADSL”未能执行：没有已连接的拨号连接");
    // No service is needed here: the reason comes from the X server the test runs on.
    QTest::newRow("no DPMS on the X server") << Service::None << QStringLiteral("关显示器")
                                             << QStringLiteral("“关显示器”未能执行：显示器不支持关闭（无DPMS）");
}

void TestActionReports::failedActionIsNotified()
{
    QFETCH(Service, service);
    QFETCH(QString, text);
    QFETCH(QString, body);
    // Declared before the actions, the notifier and the window, so it is destroyed after them and
    // the service outlives its users.
    const Mock mock = startService(service);
    QVERIFY(!mock || mock->isReady());
    LinuxSystemActions actions;
    DesktopNotifier notifier(QStringLiteral("Veltrano"), QStringLiteral("org.veltrano.Veltrano"));
    const auto window = openWindow({.actions = &actions, .notifier = &notifier});
    QVERIFY(f->showWindow());

    f->window->ExecuteAction(text);

    // Exactly one body is expected: a second notification for the same failure would not match the
    // list.
    TRY_COMPARE(shownBodies(*m_daemon), QStringList{body});
    QVERIFY(f->window->isVisible());
    QVERIFY(!f->running());
}

void TestActionReports::unavailableActionIsNotifiedAtStart()
{
    // Only the answer to the question is changed: logind runs, but says "no" to CanPowerOff.
    const Mock logind = DBusMock::logind(QStringLiteral(R"({"CanPowerOff":"no"})"));
    QVERIFY2(logind->isReady(), qPrintable(logind->error()));
    LinuxSystemActions actions;
    DesktopNotifier notifier(QStringLiteral("Veltrano"), QStringLiteral("org.veltrano.Veltrano"));
    const auto window = openWindow({.actions = &actions, .notifier = &notifier});
    QVERIFY(f->showWindow());
    ChooseOneMinute(*f);
    Pick(*f, PowerOffEntry);

    PressStartOrStop(*f);

    // A warning in other words than a failure: the plan has started, and the action may not work
    // when its time comes.
    TRY_COMPARE(shownBodies(*m_daemon),
                QStringList{QStringLiteral("计划已开始，但“关机”现在可能无法执行：没有执行此操作的权限")});
    // The run goes on; nothing has been performed.
    QVERIFY(f->running());
    // The whole list is compared, so a PowerOff call, or a second CanPowerOff, would fail here.
    QCOMPARE(logind->calledMethods(), QStringList{QStringLiteral("CanPowerOff")});
}

QTEST_MAIN(TestActionReports)
#include "tst_actionreports.moc"
