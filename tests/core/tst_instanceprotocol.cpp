#include "CommandLine.h"
#include "InstanceProtocol.h"

#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace veltrano;

Q_DECLARE_METATYPE(InstanceRequest)
Q_DECLARE_METATYPE(ScheduleStatus)
Q_DECLARE_METATYPE(InstanceCall)

namespace {

// Drops the length without checking it; requestsRoundTrip compares that number with the real size
// separately.
QByteArray payloadOf(const QByteArray &frame)
{
    return frame.mid(4);
}

// Builds a frame around any payload, even one the encoders would not produce, such as an empty
// one.
QByteArray framed(const QByteArray &payload)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

} // namespace

class TestInstanceProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsRoundTrip_data();
    void requestsRoundTrip();
    void malformedRequests_data();
    void malformedRequests();
    void answers();
    void framesInPieces();
    void oversizedFrame();
    void scheduleDictionary();
    void conditionDictionary_data();
    void conditionDictionary();
    void requestBounds();
    void olderCopyAnswers_data();
    void olderCopyAnswers();
    void conditionStatusText_data();
    void conditionStatusText();
    void printableAnswers();
};

void TestInstanceProtocol::requestsRoundTrip_data()
{
    QTest::addColumn<InstanceRequest>("request");
    QTest::newRow("show") << InstanceRequest{InstanceCall::Show, {}};
    QTest::newRow("status") << InstanceRequest{InstanceCall::Status, {}};
    QTest::newRow("cancel") << InstanceRequest{InstanceCall::Cancel, {}};
    QTest::newRow("apply nothing") << InstanceRequest{InstanceCall::Apply, {}};
    QTest::newRow("apply") << InstanceRequest{InstanceCall::Apply,
                                              {u"--action"_s, u"关机"_s, u"--in"_s, u"1h30m"_s, u"--start"_s}};
    QTest::newRow("control characters and quotes")
        << InstanceRequest{InstanceCall::Apply, {u"a\nb\"c\\"_s, QString(QChar(0)), u"\U0001F600"_s}};
    QTest::newRow("show with a startup id")
        << InstanceRequest{InstanceCall::Show, {}, u"launcher/veltrano/1234-0-host_TIME5678"_s};
    QTest::newRow("apply with a token") << InstanceRequest{InstanceCall::Apply, {u"--start"_s}, u"a\"b"_s};
    QTest::newRow("postpone") << InstanceRequest{InstanceCall::Postpone, {}, {}, 10};
    QTest::newRow("snooze 0") << InstanceRequest{InstanceCall::Snooze, {}, {}, 0};
    QTest::newRow("snooze, the most minutes") << InstanceRequest{InstanceCall::Snooze, {}, {}, 4'294'967'295u};
    // The parameters keep their values whole: a 64-bit start time, a 32-bit id, texts.
    QTest::newRow("start when a program exits")
        << InstanceRequest{InstanceCall::StartWhen,
                           {},
                           {},
                           0,
                           {u"poweroff"_s,
                            u"program-exits"_s,
                            {{u"pid"_s, 4'294'967'295u}, {u"startTime"_s, qulonglong(133'500'000'000'000'123ULL)}}}};
    QTest::newRow("start when the network is quiet") << InstanceRequest{InstanceCall::StartWhen,
                                                                        {},
                                                                        {},
                                                                        0,
                                                                        {u"关机"_s,
                                                                         u"network-quiet"_s,
                                                                         {{u"rate"_s, 50},
                                                                          {u"seconds"_s, qlonglong(300)},
                                                                          {u"interface"_s, u"eth0"_s},
                                                                          {u"latest"_s, u"2027-06-15 23:00"_s}}}};
    QTest::newRow("start when, as the caller wrote it")
        << InstanceRequest{InstanceCall::StartWhen, {}, {}, 0, {{}, u"no-such"_s, {{u"pid"_s, true}}}};
}

void TestInstanceProtocol::requestsRoundTrip()
{
    QFETCH(InstanceRequest, request);
    const QByteArray frame = EncodeRequest(request);
    // The length counts the payload only, not its own four bytes.
    QCOMPARE(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
    QCOMPARE(DecodeRequest(payloadOf(frame)), std::optional<InstanceRequest>(request));
}

void TestInstanceProtocol::malformedRequests_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << "Show"_ba;
    QTest::newRow("truncated") << R"({"version":1,"call":"Sh)"_ba;
    QTest::newRow("array") << R"([1,"Show"])"_ba;
    QTest::newRow("no version") << R"({"call":"Show"})"_ba;
    QTest::newRow("other version") << R"({"version":2,"call":"Show"})"_ba;
    QTest::newRow("version as text") << R"({"version":"1","call":"Show"})"_ba;
    QTest::newRow("unknown call") << R"({"version":1,"call":"PowerOff"})"_ba;
    QTest::newRow("activation as number") << R"({"version":1,"call":"Show","activation":5})"_ba;
    QTest::newRow("call in lower case") << R"({"version":1,"call":"show"})"_ba;
    QTest::newRow("call not a text") << R"({"version":1,"call":3})"_ba;
    QTest::newRow("apply without arguments") << R"({"version":1,"call":"Apply"})"_ba;
    QTest::newRow("arguments not a list") << R"({"version":1,"call":"Apply","arguments":"--start"})"_ba;
    QTest::newRow("argument not a text") << R"({"version":1,"call":"Apply","arguments":["--in",5]})"_ba;
    QTest::newRow("postpone without minutes") << R"({"version":1,"call":"Postpone"})"_ba;
    QTest::newRow("minutes as text") << R"({"version":1,"call":"Postpone","minutes":"10"})"_ba;
    QTest::newRow("negative minutes") << R"({"version":1,"call":"Snooze","minutes":-1})"_ba;
    QTest::newRow("part of a minute") << R"({"version":1,"call":"Snooze","minutes":1.5})"_ba;
    QTest::newRow("minutes beyond 32 bits") << R"({"version":1,"call":"Postpone","minutes":4294967296})"_ba;
    QTest::newRow("start when without parameters")
        << R"({"version":1,"call":"StartWhen","action":"alarm","condition":"user-idle"})"_ba;
    QTest::newRow("parameters not an object")
        << R"({"version":1,"call":"StartWhen","action":"alarm","condition":"user-idle","parameters":[60]})"_ba;
    QTest::newRow("action not a text")
        << R"({"version":1,"call":"StartWhen","action":1,"condition":"user-idle","parameters":{}})"_ba;
    QTest::newRow("no condition") << R"({"version":1,"call":"StartWhen","action":"alarm","parameters":{}})"_ba;
    QTest::newRow("a parameter of a list")
        << R"({"version":1,"call":"StartWhen","action":"","condition":"user-idle","parameters":{"seconds":[60]}})"_ba;
    QTest::newRow("a parameter of nothing")
        << R"({"version":1,"call":"StartWhen","action":"","condition":"user-idle","parameters":{"seconds":null}})"_ba;
    QTest::newRow("invalid UTF-8") << QByteArray("{\"version\":1,\"call\":\"Apply\",\"arguments\":[\"\xff\xfe\"]}");
    QTest::newRow("NUL bytes") << QByteArray(16, '\0');
    QTest::newRow("oversized") << R"({"version":1,"call":"Apply","arguments":[")"_ba + QByteArray(MaxFrameBytes, 'a')
            + R"("]})"_ba;
}

void TestInstanceProtocol::malformedRequests()
{
    QFETCH(QByteArray, payload);
    const std::optional<InstanceRequest> request = DecodeRequest(payload);
    // Invalid UTF-8 is read with replacement characters by some JSON readers: then it is one
    // argument, never a crash or a second call.
    if (QByteArray(QTest::currentDataTag()) == "invalid UTF-8" && request) {
        QCOMPARE(request->call, InstanceCall::Apply);
        QCOMPARE(request->arguments.size(), 1);
        return;
    }
    QVERIFY(!request);
    // The same payloads must not pass for an answer either.
    QVERIFY(!DecodeAnswer(payload));
}

void TestInstanceProtocol::answers()
{
    const InstanceAnswer refusal{2, u"veltrano: --start refused:\n请输入正确的时间\n"_s, {}};
    QCOMPARE(DecodeAnswer(payloadOf(EncodeAnswer(refusal))), std::optional<InstanceAnswer>(refusal));

    // Numbers in a dictionary come back as doubles from JSON: read through ScheduleFromMap.
    const ScheduleStatus status{true, u"关机"_s, true, 3599, QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)), false, {}};
    const std::optional<InstanceAnswer> answer = DecodeAnswer(payloadOf(EncodeAnswer({0, {}, ScheduleToMap(status)})));
    QVERIFY(answer);
    QCOMPARE(ScheduleFromMap(answer->schedule), status);

    for (const QByteArray &bad :
         {R"({"version":1,"status":"0","message":""})"_ba, R"({"version":1,"status":0})"_ba,
          R"({"version":1,"status":-1,"message":""})"_ba, R"({"version":1,"status":1.5,"message":""})"_ba,
          R"({"version":1,"status":0,"message":"","schedule":[]})"_ba})
        QVERIFY2(!DecodeAnswer(bad), bad.constData());
}

void TestInstanceProtocol::framesInPieces()
{
    const QByteArray first = EncodeRequest({InstanceCall::Apply, {u"--in"_s, u"90m"_s}});
    const QByteArray second = EncodeRequest({InstanceCall::Status, {}});
    const QByteArray stream = first + second;
    // Byte by byte, the two frames come out whole and in order, and nothing before.
    FrameReader reader;
    QList<QByteArray> frames;
    for (char byte : stream) {
        reader.append(QByteArray(1, byte));
        // One append can complete a frame or none, so the reader is emptied after each byte until
        // next() has nothing to give.
        while (const std::optional<QByteArray> payload = reader.next())
            frames << *payload;
    }
    QCOMPARE(frames, (QList<QByteArray>{payloadOf(first), payloadOf(second)}));
    QVERIFY(!reader.failed());
    QVERIFY(!reader.next());

    FrameReader empty;
    empty.append(framed({}));
    // A frame of length 0 is a real frame: next() returns an empty array, which differs from the
    // empty optional for "not complete yet".
    QCOMPARE(empty.next(), std::optional<QByteArray>(QByteArray()));
}

void TestInstanceProtocol::oversizedFrame()
{
    FrameReader reader;
    // The length announces 4,294,967,295 bytes. The reader must give up on that number alone and
    // not wait for the bytes to arrive.
    reader.append("\xff\xff\xff\xff{}"_ba);
    QVERIFY(!reader.next());
    // next() returns nothing both for an unfinished frame and for a broken stream; failed() tells
    // the two apart.
    QVERIFY(reader.failed());
    // A failed reader stays failed, whatever follows.
    reader.append(EncodeRequest({InstanceCall::Show, {}}));
    QVERIFY(!reader.next());
}

void TestInstanceProtocol::scheduleDictionary()
{
    QCOMPARE(ScheduleToMap({}), (QVariantMap{{u"running"_s, false}}));
    QCOMPARE(ScheduleText({}), u"Nothing is scheduled.\n"_s);

    const ScheduleStatus atTime{true,  u"锁定"_s, false, 100 * 3600 + 61, QDateTime(QDate(2027, 1, 5), QTime(8, 0)),
                                false, {}};
    const QVariantMap map = ScheduleToMap(atTime);
    QCOMPARE(map.value(u"schedule"_s), QVariant(u"at-time"_s));
    QCOMPARE(map.value(u"remaining"_s), QVariant(u"100:01:01"_s));
    QCOMPARE(map.value(u"firesAt"_s), QVariant(u"2027-01-05 08:00:00"_s));
    QCOMPARE(ScheduleText(atTime), u"锁定 by set time: 100:01:01 left, at 2027-01-05 08:00:00\n"_s);

    // Anything else reads as nothing scheduled or as empty fields, never as a crash.
    QVERIFY(!ScheduleFromMap({{u"running"_s, u"yes"_s}}).running);
    const ScheduleStatus odd = ScheduleFromMap({{u"running"_s, true}, {u"remainingSeconds"_s, -5}});
    QVERIFY(odd.running);
    QCOMPARE(odd.secondsLeft, 0);
    QCOMPARE(ScheduleText(odd), u"? by countdown: 00:00:00 left, at an unknown moment\n"_s);

    // A ringing alarm is reported, alone or beside a new run, and comes back through the map.
    ScheduleStatus ringing;
    ringing.alarmRinging = true;
    ringing.ringingSince = QDateTime(QDate(2027, 1, 5), QTime(7, 0));
    QCOMPARE(ScheduleFromMap(ScheduleToMap(ringing)), ringing);
    QCOMPARE(ScheduleText(ringing),
             u"The alarm (闹铃) rings since 2027-01-05 07:00:00; veltrano --cancel stops it.\n"_s);
    ScheduleStatus both = atTime;
    both.alarmRinging = true;
    both.ringingSince = ringing.ringingSince;
    QCOMPARE(ScheduleFromMap(ScheduleToMap(both)), both);
    QVERIFY(ScheduleText(both).endsWith(ScheduleText(atTime)));

    // A snoozed alarm is no ringing one: it tells when it rings again.
    ScheduleStatus snoozed = atTime;
    snoozed.alarmSnoozed = true;
    snoozed.ringsAgainAt = QDateTime(QDate(2027, 1, 5), QTime(7, 10));
    snoozed.snoozeSecondsLeft = 600;
    QCOMPARE(ScheduleFromMap(ScheduleToMap(snoozed)), snoozed);
    QCOMPARE(ScheduleText(snoozed),
             u"The alarm (闹铃) is snoozed: it rings again in 00:10:00, at 2027-01-05 07:10:00; veltrano --cancel "
             "stops it.\n"_s
                 + ScheduleText(atTime));
}

void TestInstanceProtocol::conditionDictionary_data()
{
    QTest::addColumn<ScheduleStatus>("status");
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("text");
    ScheduleStatus waiting;
    waiting.running = true;
    waiting.action = u"关机"_s;
    waiting.countdown = false;
    waiting.condition = ConditionKind::ProgramExits;
    waiting.conditionTarget = u"ffmpeg"_s;
    waiting.waiting = true;
    waiting.progress = u"等待 ffmpeg 退出"_s;
    waiting.hasDeadline = false;
    const QVariantMap waitingMap{{u"running"_s, true},
                                 {u"action"_s, u"关机"_s},
                                 {u"schedule"_s, u"condition"_s},
                                 {u"condition"_s, u"program-exits"_s},
                                 {u"target"_s, u"ffmpeg"_s},
                                 {u"waiting"_s, true},
                                 {u"progress"_s, u"等待 ffmpeg 退出"_s}};
    // No moment while it waits: nothing a reader of the clock's keys could count down.
    QTest::newRow("waiting") << waiting << waitingMap << u"关机 when ffmpeg exits: waiting (等待 ffmpeg 退出)\n"_s;

    ScheduleStatus byLatest = waiting;
    byLatest.condition = ConditionKind::NetworkQuiet;
    byLatest.conditionTarget = u"every interface"_s;
    byLatest.progress = u"等待网络流量超过 50 KB/s"_s;
    byLatest.latest = QDateTime(QDate(2027, 1, 5), QTime(23, 0));
    QVariantMap byLatestMap = waitingMap;
    byLatestMap.insert(u"condition"_s, u"network-quiet"_s);
    byLatestMap.insert(u"target"_s, u"every interface"_s);
    byLatestMap.insert(u"progress"_s, u"等待网络流量超过 50 KB/s"_s);
    byLatestMap.insert(u"latest"_s, u"2027-01-05 23:00:00"_s);
    QTest::newRow("waiting, by 23:00")
        << byLatest << byLatestMap
        << u"关机 when the network (every interface) is quiet: waiting (等待网络流量超过 "
           "50 KB/s), at 2027-01-05 23:00:00 at the latest\n"_s;

    // In the latest moment's warning the run still waits, and has a moment.
    ScheduleStatus lastMinute = byLatest;
    lastMinute.hasDeadline = true;
    lastMinute.secondsLeft = 42;
    lastMinute.firesAt = byLatest.latest;
    QVariantMap lastMinuteMap = byLatestMap;
    lastMinuteMap.insert(u"remaining"_s, u"00:00:42"_s);
    lastMinuteMap.insert(u"remainingSeconds"_s, qint64(42));
    lastMinuteMap.insert(u"firesAt"_s, u"2027-01-05 23:00:00"_s);
    QTest::newRow("waiting, in the latest's last minute")
        << lastMinute << lastMinuteMap
        << u"关机 when the network (every interface) is quiet: waiting (等待网络流量超过 50 KB/s), at "
           "2027-01-05 23:00:00 at the latest, 00:00:42 left, at 2027-01-05 23:00:00\n"_s;

    ScheduleStatus met = waiting;
    met.action = u"注销"_s;
    met.condition = ConditionKind::UserIdle;
    met.conditionTarget.clear();
    met.waiting = false;
    met.progress.clear();
    met.hasDeadline = true;
    met.secondsLeft = 60;
    met.firesAt = QDateTime(QDate(2027, 1, 5), QTime(21, 1, 30));
    const QVariantMap metMap{{u"running"_s, true},
                             {u"action"_s, u"注销"_s},
                             {u"schedule"_s, u"condition"_s},
                             {u"condition"_s, u"user-idle"_s},
                             {u"target"_s, QString()},
                             {u"waiting"_s, false},
                             {u"remaining"_s, u"00:01:00"_s},
                             {u"remainingSeconds"_s, qint64(60)},
                             {u"firesAt"_s, u"2027-01-05 21:01:30"_s}};
    QTest::newRow("met") << met << metMap
                         << u"注销 when the user is away: met, 00:01:00 left, at 2027-01-05 21:01:30\n"_s;
}

void TestInstanceProtocol::conditionDictionary()
{
    QFETCH(ScheduleStatus, status);
    QFETCH(QVariantMap, map);
    QFETCH(QString, text);
    QCOMPARE(ScheduleToMap(status), map);
    QCOMPARE(ScheduleText(status), text);
    // Through a frame of the socket, as D-Bus hands the map itself.
    const std::optional<InstanceAnswer> answer = DecodeAnswer(payloadOf(EncodeAnswer({0, {}, map})));
    QVERIFY(answer);
    QCOMPARE(ScheduleFromMap(answer->schedule), status);
    QCOMPARE(ScheduleFromMap(map), status);
    // A reader that knows only the clock's keys finds neither of its schedules.
    QVERIFY(map.value(u"schedule"_s) != QVariant(u"countdown"_s));
    QVERIFY(map.value(u"schedule"_s) != QVariant(u"at-time"_s));
}

void TestInstanceProtocol::requestBounds()
{
    QVERIFY(IsRequestWithinBounds({InstanceCall::Apply, QStringList(MaxRequestArguments, u"--hidden"_s)}));
    QVERIFY(!IsRequestWithinBounds({InstanceCall::Apply, QStringList(MaxRequestArguments + 1, u"-"_s)}));
    // 64 KiB of UTF-8 in all: three bytes for each of these characters.
    QVERIFY(IsRequestWithinBounds({InstanceCall::Apply, {QString(MaxFrameBytes / 3, u'关')}}));
    QVERIFY(!IsRequestWithinBounds({InstanceCall::Apply, {QString(MaxFrameBytes / 3 + 1, u'关')}}));
    QVERIFY(!IsRequestWithinBounds(
        {InstanceCall::Apply, {QString(MaxFrameBytes / 2, u'x'), QString(MaxFrameBytes / 2 + 1, u'x')}}));
    QCOMPARE(OversizedRequestAnswer().status, CommandLineRefused);

    // StartWhen's parameters count as arguments, their keys and texts as bytes.
    InstanceRequest start{InstanceCall::StartWhen, {}, {}, 0, {u"alarm"_s, u"program-exits"_s, {}}};
    for (int i = 0; i < MaxRequestArguments; ++i)
        start.start.parameters.insert(u"p%1"_s.arg(i), i);
    QVERIFY(IsRequestWithinBounds(start));
    start.start.parameters.insert(u"one more"_s, 0);
    QVERIFY(!IsRequestWithinBounds(start));
    QVERIFY(!IsRequestWithinBounds(
        {InstanceCall::StartWhen, {}, {}, 0, {{}, u"program-exits"_s, {{u"name"_s, QString(MaxFrameBytes, u'x')}}}}));
    QVERIFY(!IsRequestWithinBounds({InstanceCall::StartWhen,
                                    {},
                                    {},
                                    0,
                                    {QString(MaxFrameBytes / 2 + 1, u'x'), QString(MaxFrameBytes / 2, u'x'), {}}}));
}

void TestInstanceProtocol::olderCopyAnswers_data()
{
    QTest::addColumn<InstanceCall>("call");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("says");
    QTest::newRow("show") << InstanceCall::Show << false << QString();
    QTest::newRow("status") << InstanceCall::Status << false << QString();
    QTest::newRow("Postpone") << InstanceCall::Postpone << true << u"cannot postpone;"_s;
    QTest::newRow("Snooze") << InstanceCall::Snooze << true << u"cannot snooze the alarm;"_s;
    QTest::newRow("StartWhen") << InstanceCall::StartWhen << true << u"cannot start a run on a condition;"_s;
}

void TestInstanceProtocol::olderCopyAnswers()
{
    QFETCH(InstanceCall, call);
    QFETCH(bool, newer);
    QFETCH(QString, says);
    QCOMPARE(IsNewerCall(call), newer);
    if (!newer)
        return;
    const InstanceAnswer answer = OlderCopyAnswer(call);
    QCOMPARE(answer.status, CommandLineRefused);
    QVERIFY2(answer.message.startsWith(u"veltrano: the running Veltrano is older and "_s + says),
             qPrintable(answer.message));
    // An older copy reads the new call's frame as a call it does not know: it answers as to
    // any frame it cannot read, which the launch turns into the answer above.
    QByteArray frame = payloadOf(EncodeRequest({call, {}, {}, 10, {u"alarm"_s, u"user-idle"_s, {}}}));
    QVERIFY(DecodeRequest(frame));
    const QByteArray name = "\"call\":\""_ba + QTest::currentDataTag() + '"';
    QVERIFY2(frame.contains(name), frame.constData());
    QVERIFY(!DecodeRequest(frame.replace(name, "\"call\":\"Unknown\"")));
}

void TestInstanceProtocol::conditionStatusText_data()
{
    QTest::addColumn<ScheduleStatus>("status");
    QTest::addColumn<QString>("text");

    ScheduleStatus waiting;
    waiting.running = true;
    waiting.action = u"关机"_s;
    waiting.countdown = false;
    waiting.condition = ConditionKind::ProgramExits;
    waiting.conditionTarget = u"ffmpeg"_s;
    waiting.waiting = true;
    waiting.progress = u"等待 ffmpeg 退出"_s;
    waiting.hasDeadline = false;
    QTest::newRow("waiting") << waiting << u"关机 when ffmpeg exits: waiting (等待 ffmpeg 退出)\n"_s;

    ScheduleStatus byId = waiting;
    byId.conditionTarget = u"4711"_s;
    byId.progress = u"等待 sleep 退出"_s;
    byId.latest = QDateTime(QDate(2027, 6, 15), QTime(23, 0));
    QTest::newRow("by id, with a latest moment")
        << byId << u"关机 when process 4711 exits: waiting (等待 sleep 退出), at 2027-06-15 23:00:00 at the latest\n"_s;

    ScheduleStatus met = waiting;
    met.waiting = false;
    met.progress.clear();
    met.hasDeadline = true;
    met.secondsLeft = 58;
    met.firesAt = QDateTime(QDate(2027, 6, 15), QTime(13, 0));
    QTest::newRow("met") << met << u"关机 when ffmpeg exits: met, 00:00:58 left, at 2027-06-15 13:00:00\n"_s;

    ScheduleStatus idle = waiting;
    idle.action = u"锁定"_s;
    idle.condition = ConditionKind::UserIdle;
    idle.conditionTarget.clear();
    idle.progress = u"等待无人操作 20 分钟"_s;
    QTest::newRow("user away") << idle << u"锁定 when the user is away: waiting (等待无人操作 20 分钟)\n"_s;

    // The latest moment's last minute: still waiting, and the moment it acts.
    ScheduleStatus quiet = waiting;
    quiet.condition = ConditionKind::NetworkQuiet;
    quiet.conditionTarget = u"every interface"_s;
    quiet.progress = u"网速 80 KB/s，低于 50 KB/s 已 0:00/5:00"_s;
    quiet.latest = QDateTime(QDate(2027, 6, 15), QTime(23, 0));
    quiet.hasDeadline = true;
    quiet.secondsLeft = 40;
    quiet.firesAt = quiet.latest;
    QTest::newRow("network, the latest's last minute")
        << quiet
        << u"关机 when the network (every interface) is quiet: waiting (网速 80 KB/s，低于 50 KB/s 已 0:00/5:00), at "
           "2027-06-15 23:00:00 at the latest, 00:00:40 left, at 2027-06-15 23:00:00\n"_s;
}

void TestInstanceProtocol::conditionStatusText()
{
    QFETCH(ScheduleStatus, status);
    QFETCH(QString, text);
    // As --status prints it: through the dictionary the copy sends.
    QCOMPARE(ScheduleText(ScheduleFromMap(ScheduleToMap(status))), text);
}

void TestInstanceProtocol::printableAnswers()
{
    // Escape sequences from whoever answered never reach the terminal; lines and tabs do.
    QCOMPARE(PrintableAnswerText(u"veltrano: \x1b[2Jgone\r\n\tnext\x07\u009b1m"_s), u"veltrano: [2Jgone\n\tnext1m"_s);
    QCOMPARE(PrintableAnswerText(u"关机 at 12:00\n"_s), u"关机 at 12:00\n"_s);
}

// Runs without an application object, so a test added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestInstanceProtocol)
#include "tst_instanceprotocol.moc"
