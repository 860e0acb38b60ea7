/*
 * Runs LinuxSystemActions and DesktopNotifier against D-Bus mocks of logind, NetworkManager, the
 * GNOME session manager and the notification service. The action tests start a mock, let the
 * helper perform() run the action and wait for its signal, then compare the reported Outcome and
 * the calls the mock logged. Where setting up a mock calls into it, the log is cleared before the
 * action so that only the program's calls are counted. The availability and notification tests do
 * their own waiting, since silence can be the right result there.
 */
#include "DBusMock.h"
#include "DesktopNotifier.h"
#include "LinuxSystemActions.h"
#include "TryMacros.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace veltrano;
using namespace veltrano::test;

namespace {

using Mock = std::unique_ptr<DBusMock>;

// The object path of session "c1". The mocked GetSessionByPID returns it and the lock test reads
// the call log under it, so it has to agree with the id given to AddSession.
const QString SessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");
// Compared whole with the reasons the program reports, so a change of wording there has to be made
// here as well.
const QString ServiceMissing = QStringLiteral("系统服务不可用");
const QString AccessDenied = QStringLiteral("没有执行此操作的权限");
const QString NotSupported = QStringLiteral("系统不支持此操作");
const QString NoDialUp = QStringLiteral("没有已连接的拨号连接");
const QString NoSession = QStringLiteral("找不到本程序所在的登录会话");

// Python that the mock runs as the body of a method. Raising the exception turns the reply into a
// D-Bus error with the given name.
const QString RaiseAccessDenied = QStringLiteral(
    "raise dbus.exceptions.DBusException('Access denied', name='org.freedesktop.DBus.Error.AccessDenied')");

// What perform() came to.
struct Outcome
{
    bool returnedFirst = false; // no outcome before perform() returned
    bool finished = false;      // exactly one outcome, for the action performed
    bool ok = false;
    QString reason;
};

// Performs one action and waits up to 10 s for its signal. Both spies are connected before the
// call, so that a signal sent from inside actions.perform() is seen and counted as too early.
Outcome perform(LinuxSystemActions &actions, ActionKind kind)
{
    QSignalSpy succeeded(&actions, &SystemActions::succeeded);
    QSignalSpy failed(&actions, &SystemActions::failed);
    actions.perform(kind);
    Outcome outcome;
    // Has to be read before the event loop runs, as afterwards a late signal could not be told
    // from an early one.
    outcome.returnedFirst = succeeded.isEmpty() && failed.isEmpty();
    const bool arrived = QTest::qWaitFor([&] { return !succeeded.isEmpty() || !failed.isEmpty(); }, 10'000);
    // A second outcome would come right after the first.
    QTest::qWait(20);
    // If both signals came, the failure is the one looked at, but finished is false then because
    // the sizes add up to 2. The size check stands before first(), so an empty spy is never read.
    const QSignalSpy &reported = failed.isEmpty() ? succeeded : failed;
    outcome.finished =
        arrived && succeeded.size() + failed.size() == 1 && reported.first().at(0).value<ActionKind>() == kind;
    outcome.ok = !succeeded.isEmpty() && failed.isEmpty();
    if (!failed.isEmpty())
        outcome.reason = failed.first().at(1).toString();
    return outcome;
}

// Starts the logind mock; parameters is JSON that sets its answers, as in the rows of
// availability_data(). A mock that did not start is only warned about here, since QVERIFY needs a
// function returning void; the callers check isReady() themselves.
Mock startLogind(const QString &parameters = {})
{
    Mock logind = DBusMock::logind(parameters);
    if (!logind->isReady())
        qWarning("%s", qPrintable(logind->error()));
    return logind;
}

// logind with the session "c1" that GetSessionByPID names for this process.
Mock startLogindWithSession()
{
    Mock logind = startLogind();
    // Handed back as it is, so that the caller's own check reports the error.
    if (!logind->isReady())
        return logind;
    logind->callMock(QStringLiteral("AddSession"),
                     {QStringLiteral("c1"), QStringLiteral("seat0"), 1000u, QStringLiteral("user"), true});
    logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
                      QStringLiteral("u"), QStringLiteral("o"),
                      QStringLiteral("ret = dbus.ObjectPath('%1')").arg(SessionPath));
    // Drops what the setup may have left in the log, so that the tests see only the program's
    // calls.
    logind->clearCalls();
    return logind;
}

// Picks the calls of one method from the log, for actions that make other calls on the way, such
// as looking up the session before ending it. An empty result means the method was not called.
QList<MockCall> callsNamed(const DBusMock &mock, const QString &method, const QString &path = {})
{
    QList<MockCall> found;
    for (const MockCall &call : mock.calls(path)) {
        if (call.method == method)
            found << call;
    }
    return found;
}

} // namespace

class TestLinuxSystemActions final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void powerActionsCallLogind_data();
    void powerActionsCallLogind();
    void lockLocksOwnSession_data();
    void lockLocksOwnSession();
    void logOff_data();
    void logOff();
    void hangUpDeactivatesDialUpOnly_data();
    void hangUpDeactivatesDialUpOnly();
    void failuresAreReported_data();
    void failuresAreReported();
    void availability_data();
    void availability();

    void notificationReachesService();
    void notificationFallsBack_data();
    void notificationFallsBack();
};

void TestLinuxSystemActions::initTestCase()
{
    // The actions address services by their real names. Outside a private bus these tests would
    // ask the machine's own logind to power off.
    RequirePrivateBuses();
}

void TestLinuxSystemActions::cleanup()
{
    // Runs after each row, also a failed one, so the variable set by lockLocksOwnSession() cannot
    // reach the next test.
    qunsetenv("XDG_SESSION_ID");
}

void TestLinuxSystemActions::powerActionsCallLogind_data()
{
    QTest::addColumn<ActionKind>("kind");
    QTest::addColumn<QString>("method");

    QTest::newRow("关机") << ActionKind::PowerOff << QStringLiteral("PowerOff");
    QTest::newRow("重启") << ActionKind::Restart << QStringLiteral("Reboot");
    QTest::newRow("睡眠 suspends") << ActionKind::Sleep << QStringLiteral("Suspend");
    QTest::newRow("待机 suspends") << ActionKind::Standby << QStringLiteral("Suspend");
    QTest::newRow("休眠 hibernates") << ActionKind::Hibernate << QStringLiteral("Hibernate");
}

void TestLinuxSystemActions::powerActionsCallLogind()
{
    QFETCH(ActionKind, kind);
    QFETCH(QString, method);
    const Mock logind = startLogind();
    QVERIFY2(logind->isReady(), qPrintable(logind->error()));
    LinuxSystemActions actions;

    const Outcome outcome = perform(actions, kind);

    QVERIFY(outcome.returnedFirst);
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    const QList<MockCall> calls = logind->calls();
    // Exactly one call: the action goes out directly, without asking logind first whether it can
    // be done.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().method, method);
    // Never interactive.
    QCOMPARE(calls.first().arguments, QVariantList{false});
}

// The lookup column names the logind method that must find the session: by process id, or by the
// id in the environment when the first way fails.
void TestLinuxSystemActions::lockLocksOwnSession_data()
{
    QTest::addColumn<bool>("knownByPid");
    QTest::addColumn<QString>("lookup");

    QTest::newRow("session of the process") << true << QStringLiteral("GetSessionByPID");
    QTest::newRow("session named by XDG_SESSION_ID") << false << QStringLiteral("GetSession");
}

void TestLinuxSystemActions::lockLocksOwnSession()
{
    QFETCH(bool, knownByPid);
    QFETCH(QString, lookup);
    const Mock logind = startLogind();
    QVERIFY2(logind->isReady(), qPrintable(logind->error()));
    logind->callMock(QStringLiteral("AddSession"),
                     {QStringLiteral("c1"), QStringLiteral("seat0"), 1000u, QStringLiteral("user"), true});
    // A second session, to see that the right one is locked.
    logind->callMock(QStringLiteral("AddSession"),
                     {QStringLiteral("c2"), QStringLiteral("seat0"), 1001u, QStringLiteral("other"), false});
    if (knownByPid) {
        logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
                          QStringLiteral("u"), QStringLiteral("o"),
                          QStringLiteral("ret = dbus.ObjectPath('%1')").arg(SessionPath));
    } else {
        // logind's answer for a process outside any session.
        logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
                          QStringLiteral("u"), QStringLiteral("o"),
                          QStringLiteral("raise dbus.exceptions.DBusException('no session', "
                                         "name='org.freedesktop.login1.NoSessionForPID')"));
        // Set only in this row, so the other one shows that the process id alone is enough.
        qputenv("XDG_SESSION_ID", "c1");
    }
    // The mock keeps a log for each object path, so the manager's and the session's are cleared
    // separately.
    logind->clearCalls();
    logind->clearCalls(SessionPath);
    LinuxSystemActions actions;

    const Outcome outcome = perform(actions, ActionKind::Lock);

    QVERIFY(outcome.returnedFirst);
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    // Lock is called on the session object, not on the manager, so its log is read at the
    // session's path. The log of c2 must stay empty.
    QCOMPARE(logind->calledMethods(SessionPath), QStringList{QStringLiteral("Lock")});
    QVERIFY(logind->calledMethods(QStringLiteral("/org/freedesktop/login1/session/c2")).isEmpty());
    // In the fallback row the log also holds the failed GetSessionByPID, so only calls of the
    // expected lookup are counted.
    const QList<MockCall> lookups = callsNamed(*logind, lookup);
    QCOMPARE(lookups.size(), 1);
    // The process id travels as an unsigned 32-bit number, hence the cast; with a known session
    // the id from the environment is sent as text.
    if (knownByPid)
        QCOMPARE(lookups.first().arguments, QVariantList{static_cast<uint>(::getpid())});
    else
        QCOMPARE(lookups.first().arguments, QVariantList{QStringLiteral("c1")});
}

void TestLinuxSystemActions::logOff_data()
{
    QTest::addColumn<bool>("gnomeRuns");

    QTest::newRow("through the GNOME session manager") << true;
    QTest::newRow("no session manager: logind ends the session") << false;
}

void TestLinuxSystemActions::logOff()
{
    QFETCH(bool, gnomeRuns);
    // logind knows the session in both rows. With GNOME running it could therefore end the
    // session, and the empty list of terminations shows that the session manager is preferred.
    const Mock logind = startLogindWithSession();
    QVERIFY2(logind->isReady(), qPrintable(logind->error()));
    Mock gnome;
    if (gnomeRuns) {
        gnome = DBusMock::startObject(DBusMock::Bus::Session, QStringLiteral("org.gnome.SessionManager"),
                                      QStringLiteral("/org/gnome/SessionManager"),
                                      QStringLiteral("org.gnome.SessionManager"));
        QVERIFY2(gnome->isReady(), qPrintable(gnome->error()));
        // Takes one unsigned number, returns nothing and does nothing, so the call simply
        // succeeds.
        QVERIFY(gnome->addMethod({}, QStringLiteral("Logout"), QStringLiteral("u"), {}, {}));
        gnome->clearCalls();
    }
    LinuxSystemActions actions;

    const Outcome outcome = perform(actions, ActionKind::LogOff);

    QVERIFY(outcome.returnedFirst);
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    const QList<MockCall> terminations = callsNamed(*logind, QStringLiteral("TerminateSession"));
    if (gnomeRuns) {
        const QList<MockCall> calls = gnome->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().method, QStringLiteral("Logout"));
        // 1: no confirmation dialog.
        QCOMPARE(calls.first().arguments, QVariantList{1u});
        QVERIFY(terminations.isEmpty());
    } else {
        QCOMPARE(terminations.size(), 1);
        QCOMPARE(terminations.first().arguments, QVariantList{QStringLiteral("c1")});
    }
    // Logging off must not turn into a shutdown on either path.
    QVERIFY(callsNamed(*logind, QStringLiteral("PowerOff")).isEmpty());
}

void TestLinuxSystemActions::hangUpDeactivatesDialUpOnly_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QList<int>>("deactivated"); // indices into types

    QTest::newRow("pppoe beside ethernet")
        << QStringList{QStringLiteral("802-3-ethernet"), QStringLiteral("pppoe")} << QList<int>{1};
    // Both gsm and cdma count as dial-up, while the wifi connection between them stays up. Indices
    // 0 and 2 are expected, which also shows that the search does not end at the first match.
    QTest::newRow("mobile broadband beside wifi")
        << QStringList{QStringLiteral("gsm"), QStringLiteral("802-11-wireless"), QStringLiteral("cdma")}
        << QList<int>{0, 2};
}

void TestLinuxSystemActions::hangUpDeactivatesDialUpOnly()
{
    QFETCH(QStringList, types);
    QFETCH(QList<int>, deactivated);
    const Mock nm = DBusMock::networkManager();
    QVERIFY2(nm->isReady(), qPrintable(nm->error()));
    // The paths come back in the order of types, which lets the indices of a row pick the expected
    // ones. The size is checked next because at() must not go past the end.
    const QStringList active = AddActiveConnections(*nm, types);
    QCOMPARE(active.size(), types.size());
    LinuxSystemActions actions;

    const Outcome outcome = perform(actions, ActionKind::HangUp);

    QVERIFY(outcome.returnedFirst);
    QVERIFY(outcome.finished);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    QStringList expected;
    for (int index : deactivated)
        expected << active.at(index);
    QStringList done;
    // value(0) gives an invalid variant when there is no argument, so a malformed call shows as a
    // mismatch and does not crash the test.
    for (const MockCall &call : callsNamed(*nm, QStringLiteral("DeactivateConnection")))
        done << call.arguments.value(0).toString();
    // The order in which connections are taken down is not part of the contract, so both lists are
    // sorted.
    done.sort();
    expected.sort();
    QCOMPARE(done, expected);
}

namespace {

// What runs on the bus in a row of failuresAreReported(). Several values start no mock at all;
// they differ only in which absent service the row is about.
enum class Setup {
    NoLogind,
    PowerOffDenied,
    NoSessionForProcess,
    NoNetworkManager,
    OnlyEthernet,
    NoConnections,
    LogOffWithoutAnything,
};

} // namespace

// Two causes of a failed hang-up are kept apart: without NetworkManager the service is reported as
// unavailable, while with it running but no dial-up connection the reason is that there is nothing
// to hang up.
void TestLinuxSystemActions::failuresAreReported_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<ActionKind>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("logind absent") << Setup::NoLogind << ActionKind::PowerOff << ServiceMissing;
    QTest::newRow("logind absent, sleep") << Setup::NoLogind << ActionKind::Sleep << ServiceMissing;
    QTest::newRow("PowerOff denied") << Setup::PowerOffDenied << ActionKind::PowerOff << AccessDenied;
    QTest::newRow("lock outside any session") << Setup::NoSessionForProcess << ActionKind::Lock << NoSession;
    QTest::newRow("log off: no session manager, no logind")
        << Setup::LogOffWithoutAnything << ActionKind::LogOff << ServiceMissing;
    QTest::newRow("NetworkManager absent") << Setup::NoNetworkManager << ActionKind::HangUp << ServiceMissing;
    QTest::newRow("only ethernet is up") << Setup::OnlyEthernet << ActionKind::HangUp << NoDialUp;
    QTest::newRow("nothing is up") << Setup::NoConnections << ActionKind::HangUp << NoDialUp;
}

void TestLinuxSystemActions::failuresAreReported()
{
    QFETCH(Setup, setup);
    QFETCH(ActionKind, kind);
    QFETCH(QString, reason);
    // Stays null in the rows that start nothing, so it may be read after the switch only for a
    // setup that filled it.
    Mock mock;
    switch (setup) {
    case Setup::PowerOffDenied:
        mock = startLogind();
        QVERIFY2(mock->isReady(), qPrintable(mock->error()));
        // Puts a PowerOff that raises AccessDenied on the manager, so the refusal comes back as a
        // D-Bus error.
        QVERIFY(mock->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"),
                                QStringLiteral("b"), {}, RaiseAccessDenied));
        break;
    case Setup::NoSessionForProcess:
        mock = startLogind();
        QVERIFY2(mock->isReady(), qPrintable(mock->error()));
        // This test sets no XDG_SESSION_ID, unlike the fallback row of lockLocksOwnSession(), so
        // the error for the process id leaves no session to lock.
        QVERIFY(mock->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
                                QStringLiteral("u"), QStringLiteral("o"),
                                QStringLiteral("raise dbus.exceptions.DBusException('no session', "
                                               "name='org.freedesktop.login1.NoSessionForPID')")));
        break;
    case Setup::OnlyEthernet:
    case Setup::NoConnections:
        mock = DBusMock::networkManager();
        QVERIFY2(mock->isReady(), qPrintable(mock->error()));
        // Both NetworkManager setups share this branch. Without the connection the list of active
        // ones stays empty, and the same reason is expected.
        if (setup == Setup::OnlyEthernet)
            QCOMPARE(AddActiveConnections(*mock, {QStringLiteral("802-3-ethernet")}).size(), 1);
        break;
    case Setup::NoLogind:
    case Setup::NoNetworkManager:
    case Setup::LogOffWithoutAnything:
        break;
    }
    LinuxSystemActions actions;

    const Outcome outcome = perform(actions, kind);

    QVERIFY(outcome.returnedFirst);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.reason, reason);
    // Reporting a failure is not enough: the ethernet connection must not have been taken down.
    if (setup == Setup::OnlyEthernet)
        QVERIFY(callsNamed(*mock, QStringLiteral("DeactivateConnection")).isEmpty());
}

// The parameters column is JSON that fixes the mock's answers to the Can... questions. "no" has to
// be told from "na": the first is a lack of permission, the second a lack of support.
void TestLinuxSystemActions::availability_data()
{
    QTest::addColumn<ActionKind>("kind");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("reason"); // empty: available

    QTest::newRow("CanPowerOff no") << ActionKind::PowerOff << QStringLiteral(R"({"CanPowerOff":"no"})")
                                    << AccessDenied;
    QTest::newRow("CanPowerOff na") << ActionKind::PowerOff << QStringLiteral(R"({"CanPowerOff":"na"})")
                                    << NotSupported;
    // logind answers "challenge" when the action needs authorisation first. That counts as
    // available, so nothing may be reported.
    QTest::newRow("CanPowerOff challenge")
        << ActionKind::PowerOff << QStringLiteral(R"({"CanPowerOff":"challenge"})") << QString();
    QTest::newRow("CanPowerOff yes") << ActionKind::PowerOff << QString() << QString();
    QTest::newRow("CanReboot no") << ActionKind::Restart << QStringLiteral(R"({"CanReboot":"no"})") << AccessDenied;
    QTest::newRow("待机 asks CanSuspend")
        << ActionKind::Standby << QStringLiteral(R"({"CanSuspend":"na"})") << NotSupported;
    // The two answers differ on purpose: asking CanSuspend here would give yes, and the wrong
    // question would show. The next row is the same check the other way round.
    QTest::newRow("休眠 asks CanHibernate")
        << ActionKind::Hibernate << QStringLiteral(R"({"CanHibernate":"na","CanSuspend":"yes"})") << NotSupported;
    QTest::newRow("睡眠 is not hibernate")
        << ActionKind::Sleep << QStringLiteral(R"({"CanHibernate":"na","CanSuspend":"yes"})") << QString();
}

void TestLinuxSystemActions::availability()
{
    QFETCH(ActionKind, kind);
    QFETCH(QString, parameters);
    QFETCH(QString, reason);
    const Mock logind = startLogind(parameters);
    QVERIFY2(logind->isReady(), qPrintable(logind->error()));
    LinuxSystemActions actions;
    // Only a negative answer is signalled. An available action is shown by silence, so the test
    // has to know when the answer has been handled.
    QSignalSpy unavailable(&actions, &SystemActions::unavailable);

    actions.checkAvailability(kind);

    // Waits until the question has reached the mock; one question is expected for each check.
    TRY_COMPARE(logind->calls().size(), 1);
    QVERIFY(logind->calls().first().method.startsWith(u"Can"));
    if (reason.isEmpty()) {
        // The answer left the mock before GetCalls' did, so it is queued for the program's
        // connection before the reply to a round trip made now: once that reply is in, the
        // answer has been handled, and nothing may have come of it.
        QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        // Runs what the handled answer may have queued before the spy is looked at.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(unavailable.isEmpty());
        return;
    }
    // The spy may still be empty here, as the mock logs the question before its answer is handled;
    // hence the wait.
    TRY_COMPARE(unavailable.size(), 1);
    QCOMPARE(unavailable.first().at(0).value<ActionKind>(), kind);
    QCOMPARE(unavailable.first().at(1).toString(), reason);
}

void TestLinuxSystemActions::notificationReachesService()
{
    const Mock daemon = DBusMock::notificationDaemon();
    QVERIFY2(daemon->isReady(), qPrintable(daemon->error()));
    DesktopNotifier notifier(QStringLiteral("Veltrano"), QStringLiteral("org.veltrano.Veltrano"));
    int fallbacks = 0;
    // Called when the service does not take the notification; here it must stay unused.
    notifier.setFallback([&](const QString &, const QString &) { ++fallbacks; });

    notifier.notify(QStringLiteral("Veltrano"), QStringLiteral("“关机”未能执行：系统服务不可用"));

    // notify() does not wait for the service, so the call is polled for.
    TRY_COMPARE(daemon->calls().size(), 1);
    const MockCall call = daemon->calls().first();
    QCOMPARE(call.method, QStringLiteral("Notify"));
    // The positions follow the Notify call of the desktop notification interface: application
    // name, id to replace, icon, title, text, actions, hints and timeout. The 0 at index 1
    // replaces no earlier notification, and -1 at index 7 leaves the display time to the service.
    QCOMPARE(call.arguments.size(), 8);
    QCOMPARE(call.arguments.at(0).toString(), QStringLiteral("Veltrano"));
    QCOMPARE(call.arguments.at(1).toUInt(), 0u);
    QCOMPARE(call.arguments.at(2).toString(), QStringLiteral("org.veltrano.Veltrano"));
    QCOMPARE(call.arguments.at(3).toString(), QStringLiteral("Veltrano"));
    QCOMPARE(call.arguments.at(4).toString(), QStringLiteral("“关机”未能执行：系统服务不可用"));
    QCOMPARE(call.arguments.at(7).toInt(), -1);
    // Leaves time for a wrong fallback to show itself, since it would come only after the
    // service's reply.
    QTest::qWait(100);
    QCOMPARE(fallbacks, 0);
}

void TestLinuxSystemActions::notificationFallsBack_data()
{
    QTest::addColumn<bool>("serviceRuns");

    QTest::newRow("no notification service") << false;
    QTest::newRow("the service refuses") << true;
}

void TestLinuxSystemActions::notificationFallsBack()
{
    QFETCH(bool, serviceRuns);
    Mock daemon;
    if (serviceRuns) {
        daemon = DBusMock::notificationDaemon();
        QVERIFY2(daemon->isReady(), qPrintable(daemon->error()));
        // The service is present but answers with an error, which has to lead to the same fallback
        // as no service at all.
        QVERIFY(daemon->addMethod(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"),
                                  QStringLiteral("susssasa{sv}i"), QStringLiteral("u"),
                                  QStringLiteral("raise dbus.exceptions.DBusException('busy', "
                                                 "name='org.freedesktop.Notifications.Error.Busy')")));
    }
    DesktopNotifier notifier(QStringLiteral("Veltrano"), QStringLiteral("org.veltrano.Veltrano"));
    // Title and text go into one list, so a single comparison checks both and their order.
    QStringList shown;
    notifier.setFallback([&](const QString &title, const QString &body) { shown << title << body; });

    notifier.notify(QStringLiteral("Veltrano"), QStringLiteral("“锁定”未能执行：没有执行此操作的权限"));

    QVERIFY(shown.isEmpty()); // asynchronous: not inside notify()
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    TRY_COMPARE(shown,
                (QStringList{QStringLiteral("Veltrano"), QStringLiteral("“锁定”未能执行：没有执行此操作的权限")}));
}

// Runs on a QCoreApplication, so these tests need the buses but no display.
QTEST_GUILESS_MAIN(TestLinuxSystemActions)
#include "tst_linuxsystemactions.moc"
