#include "DBusMock.h"
#include "DesktopSleepInhibitor.h"
#include "TryMacros.h"

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace veltrano;
using namespace veltrano::test;
using Route = DesktopSleepInhibitor::Route;

// Lets Route be the type of a test data column; the macro has to stand outside every namespace.
Q_DECLARE_METATYPE(veltrano::DesktopSleepInhibitor::Route)

namespace {

using Mock = std::unique_ptr<DBusMock>;

const QString AppId = QStringLiteral("org.veltrano.Test");
const QString Reason = QStringLiteral("倒计时结束后关机");
const QString Raise = QStringLiteral("raise dbus.exceptions.DBusException('no', name='org.example.Refused')");
const QString Slowly = QStringLiteral("__import__('time').sleep(0.5)\n");

// The two cookies differ, so that one handed back to the wrong service, or a default of 0, fails
// the comparison.
constexpr uint GnomeCookie = 42;
constexpr uint PowerCookie = 7;

// Which stand-ins own their names, and how their Inhibit answers.
struct Stands
{
    Mock gnome;
    Mock power;
    Mock logind;
};

// Slow holds the reply back, so that a release comes while the call is pending.
enum class Answer { Cookie, Slow, Fails };

// Builds the Python body of Inhibit, where the value assigned to ret becomes the reply. Cookie
// with 42 gives "ret = 42"; Slow gives the same after a sleep of half a second.
QString InhibitBody(Answer answer, uint cookie)
{
    switch (answer) {
    case Answer::Cookie:
        return QStringLiteral("ret = %1").arg(cookie);
    case Answer::Slow:
        return Slowly + QStringLiteral("ret = %1").arg(cookie);
    case Answer::Fails:
        return Raise;
    }
    return {};
}

// A service that hands out cookies: Inhibit with inSignature, released by uninhibit(u).
Mock StartCookieService(const QString &service, const QString &path, const QString &interface,
                        const QString &inSignature, const QString &uninhibit, Answer answer, uint cookie)
{
    Mock mock = DBusMock::startObject(DBusMock::Bus::Session, service, path, interface);
    // A mock that did not come up is returned as it is, so that Start can report its error.
    if (!mock->isReady())
        return mock;
    mock->addMethod({}, QStringLiteral("Inhibit"), inSignature, QStringLiteral("u"), InhibitBody(answer, cookie));
    mock->addMethod({}, uninhibit, QStringLiteral("u"), {}, {});
    // The record starts empty here, so the counts in the tests begin at zero.
    mock->clearCalls();
    return mock;
}

Mock StartGnome(Answer answer)
{
    return StartCookieService(QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                              QStringLiteral("org.gnome.SessionManager"), QStringLiteral("susu"),
                              QStringLiteral("Uninhibit"), answer, GnomeCookie);
}

Mock StartPower(Answer answer)
{
    return StartCookieService(QStringLiteral("org.freedesktop.PowerManagement"),
                              QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                              QStringLiteral("org.freedesktop.PowerManagement.Inhibit"), QStringLiteral("ss"),
                              QStringLiteral("UnInhibit"), answer, PowerCookie);
}

// Uses the ready-made logind mock, which hands out locks and lists them. Only Fails replaces its
// Inhibit; Slow and Cookie leave it unchanged, so the logind case of a pending release has to get
// its timing from the test itself.
Mock StartLogind(Answer answer)
{
    Mock logind = DBusMock::logind();
    if (!logind->isReady())
        return logind;
    if (answer == Answer::Fails)
        logind->addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                          QStringLiteral("ssss"), QStringLiteral("h"), Raise);
    logind->clearCalls();
    return logind;
}

// The mock for route, started with answer; the others that own their names answer normally.
bool Start(Stands &stands, Route route, Answer answer)
{
    // Services later in the order are started too: GnomeSession brings up all three,
    // PowerManagement two, Logind one. That way a test shows that the earlier one is preferred,
    // and not merely that it is the only one there.
    if (route == Route::GnomeSession)
        stands.gnome = StartGnome(answer);
    if (route == Route::GnomeSession || route == Route::PowerManagement)
        stands.power = StartPower(route == Route::PowerManagement ? answer : Answer::Cookie);
    stands.logind = StartLogind(route == Route::Logind ? answer : Answer::Cookie);
    // Goes by pointer because a unique_ptr cannot be copied into the list.
    for (const Mock *mock : {&stands.gnome, &stands.power, &stands.logind}) {
        if (*mock && !(*mock)->isReady()) {
            qWarning("%s", qPrintable((*mock)->error()));
            return false;
        }
    }
    return true;
}

// Returns the recorded calls of one method, in the order of the record. A mock that was not
// started gives an empty list, so tests can ask all three without knowing the route.
QList<MockCall> CallsNamed(const Mock &mock, const QString &method)
{
    QList<MockCall> found;
    if (!mock)
        return found;
    for (const MockCall &call : mock->calls()) {
        if (call.method == method)
            found << call;
    }
    return found;
}

// How many idle locks logind's template holds (its ListInhibitors).
int LogindLocks(const Mock &logind)
{
    const QDBusMessage reply =
        logind->call(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    // -1 matches neither of the expected counts 0 and 1, so a failed query can't pass for a logind
    // without locks.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return -1;
    return static_cast<int>(qdbus_cast<QList<QVariant>>(reply.arguments().value(0)).size());
}

// Global because a Qt message handler is a plain function and can't carry an object of its own.
int powerWarnings = 0;
QtMessageHandler previousHandler = nullptr;

// Counts by category alone, whatever the type of the message, and passes every message on, so that
// the test log still shows them.
void CountPowerWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "veltrano.power") == 0)
        ++powerWarnings;
    previousHandler(type, context, message);
}

} // namespace

class TestSleepInhibitor final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void holdsThroughFirstThatAnswers_data();
    void holdsThroughFirstThatAnswers();
    void releaseWhilePendingLetsGoOfAnswer_data();
    void releaseWhilePendingLetsGoOfAnswer();
    void failureIsSaidOnce_data();
    void failureIsSaidOnce();
    void xfcePowerManagerIsPassedOver();
};

void TestSleepInhibitor::initTestCase()
{
    RequirePrivateBuses();
    previousHandler = qInstallMessageHandler(CountPowerWarnings);
}

void TestSleepInhibitor::init()
{
    // Qt Test runs init() before each data row as well, so a warning from one route does not count
    // against the next.
    powerWarnings = 0;
}

void TestSleepInhibitor::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

namespace {

void AddRoutes()
{
    QTest::addColumn<Route>("route");
    QTest::newRow("GNOME session manager (and the others)") << Route::GnomeSession;
    QTest::newRow("PowerManagement (and logind)") << Route::PowerManagement;
    QTest::newRow("logind only") << Route::Logind;
}

} // namespace

void TestSleepInhibitor::holdsThroughFirstThatAnswers_data()
{
    AddRoutes();
}

void TestSleepInhibitor::holdsThroughFirstThatAnswers()
{
    QFETCH(Route, route);
    // Declared before the inhibitor and so destroyed after it: the services are still there while
    // the inhibitor is taken down.
    Stands stands;
    QVERIFY(Start(stands, route, Answer::Cookie));
    DesktopSleepInhibitor inhibitor(AppId);

    inhibitor.hold(Reason);
    // A repeated hold must not ask again; the total of 1 below would become 2.
    inhibitor.hold(Reason);

    TRY_COMPARE_WITH_TIMEOUT(inhibitor.heldRoute(), route, 10'000);
    const QList<MockCall> gnome = CallsNamed(stands.gnome, QStringLiteral("Inhibit"));
    const QList<MockCall> power = CallsNamed(stands.power, QStringLiteral("Inhibit"));
    const QList<MockCall> logind = CallsNamed(stands.logind, QStringLiteral("Inhibit"));
    // The sum over all three also rules out a call to a service further down the order, which is
    // running and would have answered.
    QCOMPARE(gnome.size() + power.size() + logind.size(), 1);
    switch (route) {
    case Route::GnomeSession:
        // No window of ours to name; 4: suspending only, the screen saver stays.
        QCOMPARE(gnome.first().arguments, (QVariantList{AppId, 0u, Reason, 4u}));
        break;
    case Route::PowerManagement:
        QCOMPARE(power.first().arguments, (QVariantList{AppId, Reason}));
        break;
    case Route::Logind:
        QCOMPARE(logind.first().arguments,
                 (QVariantList{QStringLiteral("idle"), AppId, Reason, QStringLiteral("block")}));
        // logind's lock is a file descriptor, and it counts as held for as long as the receiver
        // keeps that open.
        QCOMPARE(LogindLocks(stands.logind), 1);
        break;
    case Route::None:
        break;
    }

    inhibitor.release();
    inhibitor.release();

    // Compared without waiting: the route is given up within release() itself, while the service
    // hears of it later, which is why the checks below wait.
    QCOMPARE(inhibitor.heldRoute(), Route::None);
    switch (route) {
    case Route::GnomeSession:
        TRY_COMPARE(CallsNamed(stands.gnome, QStringLiteral("Uninhibit")).size(), 1);
        QCOMPARE(CallsNamed(stands.gnome, QStringLiteral("Uninhibit")).first().arguments, QVariantList{GnomeCookie});
        break;
    case Route::PowerManagement:
        TRY_COMPARE(CallsNamed(stands.power, QStringLiteral("UnInhibit")).size(), 1);
        QCOMPARE(CallsNamed(stands.power, QStringLiteral("UnInhibit")).first().arguments, QVariantList{PowerCookie});
        break;
    case Route::Logind:
        // There is no release call to look for here; closing the descriptor is what ends the lock.
        TRY_COMPARE(LogindLocks(stands.logind), 0);
        break;
    case Route::None:
        break;
    }
    QCOMPARE(powerWarnings, 0);
}

void TestSleepInhibitor::releaseWhilePendingLetsGoOfAnswer_data()
{
    AddRoutes();
}

void TestSleepInhibitor::releaseWhilePendingLetsGoOfAnswer()
{
    QFETCH(Route, route);
    Stands stands;
    QVERIFY(Start(stands, route, Answer::Slow));
    DesktopSleepInhibitor inhibitor(AppId);

    inhibitor.hold(Reason);
    switch (route) {
    case Route::GnomeSession:
        // The stand-in has the call and sleeps on its answer.
        TRY_COMPARE_WITH_TIMEOUT(CallsNamed(stands.gnome, QStringLiteral("Inhibit")).size(), 1, 10'000);
        // The cookie belongs to a hold that is no longer wanted. It still has to be handed back
        // with its own number, 42, or the service would go on inhibiting for nobody.
        inhibitor.release();
        TRY_COMPARE(CallsNamed(stands.gnome, QStringLiteral("Uninhibit")).size(), 1);
        QCOMPARE(CallsNamed(stands.gnome, QStringLiteral("Uninhibit")).first().arguments, QVariantList{GnomeCookie});
        break;
    case Route::PowerManagement:
        TRY_COMPARE_WITH_TIMEOUT(CallsNamed(stands.power, QStringLiteral("Inhibit")).size(), 1, 10'000);
        inhibitor.release();
        TRY_COMPARE(CallsNamed(stands.power, QStringLiteral("UnInhibit")).size(), 1);
        QCOMPARE(CallsNamed(stands.power, QStringLiteral("UnInhibit")).first().arguments, QVariantList{PowerCookie});
        break;
    case Route::Logind:
        // Released while the owners of the names are still being asked; the lock that logind
        // then hands over must be closed.
        inhibitor.release();
        // Waiting for the call comes first because the number of locks is 0 before it as well;
        // without this step the next comparison could pass before logind had been asked at all.
        TRY_COMPARE_WITH_TIMEOUT(CallsNamed(stands.logind, QStringLiteral("Inhibit")).size(), 1, 10'000);
        TRY_COMPARE(LogindLocks(stands.logind), 0);
        break;
    case Route::None:
        break;
    }
    QCOMPARE(inhibitor.heldRoute(), Route::None);
}

void TestSleepInhibitor::failureIsSaidOnce_data()
{
    AddRoutes();
}

void TestSleepInhibitor::failureIsSaidOnce()
{
    QFETCH(Route, route);
    Stands stands;
    QVERIFY(Start(stands, route, Answer::Fails));
    DesktopSleepInhibitor inhibitor(AppId);

    inhibitor.hold(Reason);

    TRY_COMPARE_WITH_TIMEOUT(powerWarnings, 1, 10'000);
    inhibitor.release();
    // The wait above ends at the first warning, so this gives a second one time to arrive and be
    // counted.
    QTest::qWait(100);
    QCOMPARE(powerWarnings, 1);
    QCOMPARE(inhibitor.heldRoute(), Route::None);
    QVERIFY(CallsNamed(stands.gnome, QStringLiteral("Uninhibit")).isEmpty());
    // For the GNOME route, PowerManagement is running and would have given a cookie. No UnInhibit
    // after the release means that the failed hold was not moved there.
    QVERIFY(CallsNamed(stands.power, QStringLiteral("UnInhibit")).isEmpty());
}

// Xfce's power manager is told by its process name, which the kernel cuts to 15 bytes.
void TestSleepInhibitor::xfcePowerManagerIsPassedOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString named = dir.filePath(QStringLiteral("xfce4-power-manager"));
    // The process name comes from the file name of the program, so a copy of sleep is enough. The
    // 19 characters are cut to "xfce4-power-man".
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), named));
    QProcess xfce;
    xfce.start(named, {QStringLiteral("30")});
    QVERIFY(xfce.waitForStarted());
    // Taken while the process runs, since QProcess gives 0 once it has ended and the last check
    // needs the old number.
    const auto pid = static_cast<uint>(xfce.processId());
    TRY_VERIFY(IsFragilePowerManager(pid));
    QVERIFY(!IsFragilePowerManager(static_cast<uint>(QCoreApplication::applicationPid())));
    xfce.kill();
    xfce.waitForFinished();
    // The process has been reaped by now, so this covers a pid that no longer has a name to read.
    QVERIFY(!IsFragilePowerManager(pid));
}

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleepinhibitor.moc"
