// The running copy's object on a private session bus, called as a script calls it (gdbus in a
// process of its own): the methods with their D-Bus types (StartWhen's parameters among them), and a caller of another user
// refused by the program itself (the test bus lets every user in). What every transport
// promises (bounds, quitting, one claim) is tests/instance's contract.
#include "BusCallers.h"
#include "DBusInstanceServer.h"
#include "StartWhenParameters.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

// Lets a whole request be a column of the data table, which QFETCH then reads back by type.
Q_DECLARE_METATYPE(InstanceRequest)

namespace {

// The server claims this name and gdbus addresses it, so both sides have to use the same constant.
const QString Name = u"org.veltrano.Veltrano"_s;

// gdbus against the test's session bus, run while the event loop serves; optionally as the
// user nobody.
ProcessResult gdbus(const QString &method, const QStringList &arguments = {}, bool asNobody = false)
{
    // gdbus takes the method as interface and name joined by a dot, so Show becomes the interface
    // name followed by ".Show". The arguments are appended last, as separate words in GVariant
    // text form.
    QStringList command{u"gdbus"_s,
                        u"call"_s,
                        u"--session"_s,
                        u"--dest"_s,
                        Name,
                        u"--object-path"_s,
                        QLatin1String(InstanceObjectPath),
                        u"--method"_s,
                        QLatin1String(InstanceInterface) + u'.' + method};
    // The server that answers lives in this same process. A plain blocking wait for gdbus would
    // keep the event loop from turning, and the call would never get its reply.
    return RunServed(command + arguments, asNobody);
}

} // namespace

// One server serves all the test functions: initTestCase() claims the name once and installs the
// handler, which writes each request to m_requests before answering. The tests empty that list,
// call through gdbus, and then compare both what gdbus printed and what the handler was given.
class TestDBusInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void methods_data();
    void methods();
    void otherUserRefused();

private:
    DBusInstanceServer *m_server = nullptr;
    // What reached the handler since the last clear(). Its size shows whether a call arrived once,
    // or not at all when it was refused.
    QList<InstanceRequest> m_requests;
};

void TestDBusInstance::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under with-private-buses.sh");
    // Checked here so that a machine without gdbus fails once with a clear cause, not in each row.
    QVERIFY(!QStandardPaths::findExecutable(u"gdbus"_s).isEmpty());
    m_server = new DBusInstanceServer(QDBusConnection::sessionBus(), this);
    QCOMPARE(m_server->claim(Name).outcome, InstanceClaim::Outcome::Claimed);
    QVERIFY(m_server->owner());
    // Plays the part of the program behind the bus. The status and text of an answer come back as
    // the pair gdbus prints, for instance (1, 'nothing') for Cancel, so the canned values below
    // and the output column of methods_data() have to be changed together.
    m_server->serve([this](const InstanceRequest &request) {
        m_requests << request;
        switch (request.call) {
        case InstanceCall::Apply:
            // Only the status depends on --start; the text is the same either way. That is why the
            // "Apply nothing" row expects 0 beside a text that says refused. The Chinese words
            // check that non-ASCII text survives the trip.
            return InstanceAnswer{request.arguments.contains(u"--start"_s) ? 2 : 0, u"refused: 请输入"_s, {}};
        case InstanceCall::Status:
            // The 61 seconds must come out twice, as remaining 00:01:01 and as remainingSeconds
            // 61. The date is fixed so that firesAt prints the same on every run.
            return InstanceAnswer{
                0,
                {},
                ScheduleToMap({true, u"关机"_s, true, 61, QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)), false, {}})};
        case InstanceCall::Cancel:
            return InstanceAnswer{1, u"nothing"_s, {}};
        case InstanceCall::Postpone:
        case InstanceCall::Snooze:
            // The limit is 24 * 60 = 1440 minutes: 10 gives status 0, 1500 (25 hours) gives 2. The
            // number is repeated in the text to show that it arrived unchanged.
            return InstanceAnswer{request.minutes > 24 * 60 ? 2 : 0, u"%1 min"_s.arg(request.minutes), {}};
        case InstanceCall::StartWhen: {
            // The window's reader: the values must arrive as the types it takes.
            QString problem;
            // Only whether the values can be read matters here; the parsed start is dropped. On
            // failure the reader's problem text becomes the refusal that the caller sees.
            if (!ReadConditionStart(request.start, &problem))
                return ConditionStartRefusal(problem);
            return InstanceAnswer{0, u"started"_s, {}};
        }
        // Falls through to the default answer below, which gdbus prints as (0, '').
        case InstanceCall::Show:
            break;
        }
        return InstanceAnswer{};
    });
}

// Each row holds the arguments as gdbus text, the exact line gdbus must print, and the request the
// handler must have received. Types are spelt out where the text alone leaves them open, as in @as
// [] for an empty list of strings or uint32 10 for a number.
void TestDBusInstance::methods_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<InstanceRequest>("request");

    QTest::newRow("Show") << u"Show"_s << QStringList{} << u"(0, '')"_s << InstanceRequest{InstanceCall::Show, {}};
    QTest::newRow("Apply") << u"Apply"_s << QStringList{u"['--in', '90m', '--start']"_s} << u"(2, 'refused: 请输入')"_s
                           << InstanceRequest{InstanceCall::Apply, {u"--in"_s, u"90m"_s, u"--start"_s}};
    QTest::newRow("Apply nothing") << u"Apply"_s << QStringList{u"@as []"_s} << u"(0, 'refused: 请输入')"_s
                                   << InstanceRequest{InstanceCall::Apply, {}};
    QTest::newRow("Cancel") << u"Cancel"_s << QStringList{} << u"(1, 'nothing')"_s
                            << InstanceRequest{InstanceCall::Cancel, {}};
    // The minutes travel as an unsigned 32-bit number.
    QTest::newRow("Postpone") << u"Postpone"_s << QStringList{u"uint32 10"_s} << u"(0, '10 min')"_s
                              << InstanceRequest{InstanceCall::Postpone, {}, {}, 10};
    QTest::newRow("Snooze 25 h") << u"Snooze"_s << QStringList{u"uint32 1500"_s} << u"(2, '1500 min')"_s
                                 << InstanceRequest{InstanceCall::Snooze, {}, {}, 1500};
    // Expects the same call as Show, with the activation token in the request's third field.
    // ApplyActivated likewise is Apply plus a token.
    QTest::newRow("ShowActivated") << u"ShowActivated"_s << QStringList{u"'panel/veltrano/1-0-h_TIME42'"_s}
                                   << u"(0, '')"_s
                                   << InstanceRequest{InstanceCall::Show, {}, u"panel/veltrano/1-0-h_TIME42"_s};
    QTest::newRow("ApplyActivated") << u"ApplyActivated"_s << QStringList{u"['--start']"_s, u"'token'"_s}
                                    << u"(2, 'refused: 请输入')"_s
                                    << InstanceRequest{InstanceCall::Apply, {u"--start"_s}, u"token"_s};
    // StartWhen: the parameters' D-Bus types as scripts send them, and the window's refusals
    // coming back whole.
    const auto startWhen = [](const QString &action, const QString &condition, const QVariantMap &parameters) {
        // The remaining fields keep their defaults, so a row also checks that the server leaves
        // arguments, token and minutes untouched for this call.
        InstanceRequest request{InstanceCall::StartWhen, {}};
        request.start = {action, condition, parameters};
        return request;
    };
    QTest::newRow("StartWhen pid as u") << u"StartWhen"_s
                                        << QStringList{u"'poweroff'"_s, u"'program-exits'"_s,
                                                       u"{'pid': <uint32 4711>}"_s}
                                        << u"(0, 'started')"_s
                                        << startWhen(u"poweroff"_s, u"program-exits"_s, {{u"pid"_s, 4711u}});
    // The id is accepted as a signed 64-bit number too. The startTime 123456789012 is above
    // 4294967295, the largest 32-bit value, so any narrowing on the way would show.
    QTest::newRow("StartWhen pid as x, startTime as t")
        << u"StartWhen"_s
        << QStringList{u"'关机'"_s, u"'program-exits'"_s,
                       u"{'pid': <int64 4711>, 'startTime': <uint64 123456789012>}"_s}
        << u"(0, 'started')"_s
        << startWhen(u"关机"_s, u"program-exits"_s,
                     {{u"pid"_s, qlonglong(4711)}, {u"startTime"_s, qulonglong(123456789012ULL)}});
    QTest::newRow("StartWhen by name, latest")
        << u"StartWhen"_s
        << QStringList{u"'alarm'"_s, u"'program-exits'"_s, u"{'name': <'ffmpeg'>, 'latest': <'23:30'>}"_s}
        << u"(0, 'started')"_s
        << startWhen(u"alarm"_s, u"program-exits"_s, {{u"name"_s, u"ffmpeg"_s}, {u"latest"_s, u"23:30"_s}});
    QTest::newRow("StartWhen network")
        << u"StartWhen"_s
        << QStringList{u"'sleep'"_s, u"'network-quiet'"_s,
                       u"{'rate': <uint32 50>, 'seconds': <uint32 300>, 'interface': <'eth0'>}"_s}
        << u"(0, 'started')"_s
        << startWhen(u"sleep"_s, u"network-quiet"_s,
                     {{u"rate"_s, 50u}, {u"seconds"_s, 300u}, {u"interface"_s, u"eth0"_s}});
    // An empty action is allowed. The expected request holds a null string, which Qt treats as
    // equal to the empty one that arrives.
    QTest::newRow("StartWhen user away") << u"StartWhen"_s
                                         << QStringList{u"''"_s, u"'user-idle'"_s, u"{'seconds': <int64 1200>}"_s}
                                         << u"(0, 'started')"_s
                                         << startWhen({}, u"user-idle"_s, {{u"seconds"_s, qlonglong(1200)}});
    // Digits in a string are not converted: the D-Bus type decides. The request is still logged,
    // since the refusal comes from the handler. Its text ends in a newline, which gdbus prints as
    // a backslash and an n, hence the doubled backslash here.
    QTest::newRow("StartWhen pid as text")
        << u"StartWhen"_s << QStringList{u"'alarm'"_s, u"'program-exits'"_s, u"{'pid': <'4711'>}"_s}
        << u"(2, 'veltrano: StartWhen refused: pid must be an integer (D-Bus type u or x)\\n')"_s
        << startWhen(u"alarm"_s, u"program-exits"_s, {{u"pid"_s, u"4711"_s}});
    // Refused although 4711.0 is a whole number, because a double is not one of the integer types.
    QTest::newRow("StartWhen pid as d")
        << u"StartWhen"_s << QStringList{u"'alarm'"_s, u"'program-exits'"_s, u"{'pid': <4711.0>}"_s}
        << u"(2, 'veltrano: StartWhen refused: pid must be an integer (D-Bus type u or x)\\n')"_s
        << startWhen(u"alarm"_s, u"program-exits"_s, {{u"pid"_s, 4711.0}});
    QTest::newRow("StartWhen no parameters")
        << u"StartWhen"_s << QStringList{u"'alarm'"_s, u"'user-idle'"_s, u"@a{sv} {}"_s}
        << u"(2, 'veltrano: StartWhen refused: user-idle needs seconds: how long it must last\\n')"_s
        << startWhen(u"alarm"_s, u"user-idle"_s, {});
    // gdbus puts this text in double quotes because the text itself contains single quotes.
    QTest::newRow("StartWhen unknown condition")
        << u"StartWhen"_s << QStringList{u"'alarm'"_s, u"'cpu-quiet'"_s, u"@a{sv} {}"_s}
        << u"(2, \"veltrano: StartWhen refused: condition 'cpu-quiet': no such condition; give program-exits, "
           u"user-idle or network-quiet\\n\")"_s
        << startWhen(u"alarm"_s, u"cpu-quiet"_s, {});
    // The lowest allowed rate is 1, so 0 is the nearest value outside the range. The seconds are
    // valid, which leaves the rate as the only cause of refusal.
    QTest::newRow("StartWhen rate out of range")
        << u"StartWhen"_s
        << QStringList{u"'alarm'"_s, u"'network-quiet'"_s, u"{'rate': <uint32 0>, 'seconds': <uint32 60>}"_s}
        << u"(2, 'veltrano: StartWhen refused: rate 0: the rate must be 1 to 1048576 KiB a second (1 KB/s to 1 "
           u"GB/s)\\n')"_s
        << startWhen(u"alarm"_s, u"network-quiet"_s, {{u"rate"_s, 0u}, {u"seconds"_s, 60u}});
    // Status returns the dictionary alone, without status and text, so gdbus prints a tuple of one
    // element with its trailing comma. The keys are in alphabetical order, as a QVariantMap keeps
    // them.
    QTest::newRow("Status") << u"Status"_s << QStringList{}
                            << u"({'action': <'关机'>, 'firesAt': <'2027-01-02 03:04:05'>, 'remaining': <'00:01:01'>, "
                               u"'remainingSeconds': <int64 61>, 'running': <true>, 'schedule': <'countdown'>},)"_s
                            << InstanceRequest{InstanceCall::Status, {}};
}

void TestDBusInstance::methods()
{
    QFETCH(QString, method);
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(InstanceRequest, request);

    // The list outlives a row, so without this the count below would include earlier calls.
    m_requests.clear();
    const ProcessResult call = gdbus(method, arguments);
    // A refusal with status 2 is still an ordinary D-Bus reply, for which gdbus exits with 0. Only
    // a D-Bus error or a failure of gdbus itself stops the row here.
    QVERIFY2(call.status == 0, qPrintable(call.error));
    QCOMPARE(call.output, output);
    QCOMPARE(m_requests.size(), 1);
    QVERIFY(m_requests.first() == request);
}

void TestDBusInstance::otherUserRefused()
{
    if (::getuid() != 0)
        QSKIP("needs root to run gdbus as nobody");
    // If the bus turned nobody away by itself, the errors below would say nothing about the check
    // in the server.
    QVERIFY(OpenSessionBusToAllUsers());

    m_requests.clear();
    for (const QString &method : {u"Status"_s, u"Cancel"_s, u"Show"_s}) {
        const ProcessResult call = gdbus(method, {}, true);
        QVERIFY2(call.status != 0, qPrintable(call.output));
        // The error name is compared as well, so that gdbus failing for some other reason does not
        // pass as a refusal.
        QVERIFY2(call.error.contains(u"org.veltrano.Veltrano1.Error.AccessDenied"_s), qPrintable(call.error));
    }
    // Calls with arguments go through the same check, including those that would start something.
    const ProcessResult apply = gdbus(u"Apply"_s, {u"['--in', '1m', '--start']"_s}, true);
    QVERIFY2(apply.error.contains(u"AccessDenied"_s), qPrintable(apply.error));
    const ProcessResult startWhen =
        gdbus(u"StartWhen"_s, {u"'alarm'"_s, u"'user-idle'"_s, u"{'seconds': <uint32 60>}"_s}, true);
    QVERIFY2(startWhen.error.contains(u"AccessDenied"_s), qPrintable(startWhen.error));
    // Refused calls must stop before the handler; an error reply alone would not show that nothing
    // was carried out.
    QVERIFY(m_requests.isEmpty());
}

QTEST_GUILESS_MAIN(TestDBusInstance)
#include "tst_dbusinstance.moc"
