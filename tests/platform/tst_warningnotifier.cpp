/*
 * Runs a DesktopWarningNotifier against a mock notification server on a private session bus and
 * checks both ends: the calls the server recorded, and the notifier's phase, shown id and log
 * lines. StartServer sets up the mock and clears its record, so what is recorded afterwards comes
 * from the notifier. Since answers arrive through the event loop, the tests show a notice and then
 * wait for a phase or a number of calls before they compare. A second connection named other, open
 * for the whole run, plays a stranger whose signals must not count as answers. A message handler
 * counts the lines logged under veltrano.notify, and init sets that count back before each test or
 * data row.
 */
#include "DBusCall.h"
#include "DBusMock.h"
#include "DesktopWarningNotifier.h"
#include "TryMacros.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

using namespace veltrano;
using namespace veltrano::test;
using Phase = DesktopWarningNotifier::Phase;

namespace {

using Mock = std::unique_ptr<DBusMock>;

const QString AppName = QStringLiteral("Veltrano");
const QString Icon = QStringLiteral("org.veltrano.Test");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// The keys are what the server sends back in ActionInvoked; the labels are only drawn. Tests take
// the expected answers from the keys here.
const WarningNotice First{.summary = QStringLiteral("Veltrano - 即将关机"),
                          .body = QStringLiteral("60秒后关机"),
                          .firstKey = QStringLiteral("postpone"),
                          .firstLabel = QStringLiteral("推迟10分钟"),
                          .secondKey = QStringLiteral("cancel"),
                          .secondLabel = QStringLiteral("取消")};
// The same buttons under another text.
const WarningNotice Second = [] {
    // A copy of First, which is ready by then because variables of one file are initialised from
    // top to bottom. Only the body differs, so the checks on an update look at the body.
    WarningNotice notice = First;
    notice.body = QStringLiteral("将于 12:30:00 关机\n更新程序: 正在安装");
    return notice;
}();

// The template's Notify, after a pause long enough for a close or a change to come meanwhile;
// a new notification gets id 41.
const QString SlowNotify = QStringLiteral("__import__('time').sleep(0.3)\nret = args[1] if args[1] else 41\n");
// Python for the mock to run as a method's body; the exception goes back to the caller as a D-Bus
// error.
const QString Refuse = QStringLiteral("raise dbus.exceptions.DBusException('no', name='org.example.Refused')");

// A notification server of the template, saying it is serverName (empty: the template's own
// name) and with its methods replaced where given.
Mock StartServer(const QString &capabilities, const QString &serverName = {}, const QMap<QString, QString> &code = {})
{
    Mock mock = DBusMock::startTemplate(DBusMock::Bus::Session, QStringLiteral("notification_daemon"), Interface,
                                        QStringLiteral("/org/freedesktop/Notifications"),
                                        QStringLiteral(R"({"capabilities": "%1"})").arg(capabilities));
    // Nothing can be added to a mock that did not start. It is returned as it is, so the caller
    // can check isReady and print its error.
    if (!mock->isReady())
        return mock;
    // Adding a method the template already has replaces it. The four strings are the server's
    // name, vendor, version and the version of the specification.
    if (!serverName.isEmpty())
        mock->addMethod(Interface, QStringLiteral("GetServerInformation"), {}, QStringLiteral("ssss"),
                        QStringLiteral("ret = ('%1', 'vendor', '1.0', '1.2')").arg(serverName));
    // Input and output signature of each method that code may replace. A const QMap gives an empty
    // pair for an unknown key, so another method needs a line here or it would be added without
    // arguments or result. Notify's second argument is the id to replace, which SlowNotify reads
    // as args[1].
    const QMap<QString, QPair<QString, QString>> signatures{
        {QStringLiteral("GetCapabilities"), {{}, QStringLiteral("as")}},
        {QStringLiteral("Notify"), {QStringLiteral("susssasa{sv}i"), QStringLiteral("u")}}};
    for (auto it = code.cbegin(); it != code.cend(); ++it)
        mock->addMethod(Interface, it.key(), signatures[it.key()].first, signatures[it.key()].second, it.value());
    // Drops whatever the setup left in the record, so that the tests can compare it from the first
    // entry on.
    mock->clearCalls();
    return mock;
}

// Emits a signal from the server's own connection: to everyone, or to destination alone.
bool EmitFromServer(const Mock &server, const QString &name, const QString &signature, const QVariantList &arguments,
                    const QString &destination = {})
{
    // The signal's arguments go in as one nested list, the fourth element, and not spread out
    // among the others.
    const QVariantList emission{Interface, name, signature, arguments};
    // The plain method broadcasts. To reach one connection the mock's detailed method is needed,
    // which takes a further map holding the destination; the map is wrapped in a list so that it
    // is appended as a single element. The result tells that the mock accepted the request, not
    // that anyone received the signal.
    const QDBusMessage reply = destination.isEmpty()
        ? server->callMock(QStringLiteral("EmitSignal"), emission)
        : server->callMock(QStringLiteral("EmitSignalDetailed"),
                           emission + QVariantList{QVariantMap{{QStringLiteral("destination"), destination}}});
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Keeps order and repeats, so a comparison also catches a call made twice or too early.
QStringList Methods(const QList<MockCall> &calls)
{
    QStringList methods;
    for (const MockCall &call : calls)
        methods << call.method;
    return methods;
}

QList<MockCall> Calls(const Mock &mock, const QString &method)
{
    QList<MockCall> found;
    for (const MockCall &call : mock->calls()) {
        if (call.method == method)
            found << call;
    }
    return found;
}

// Global because a Qt message handler is a plain function and cannot carry state of its own.
int notifyMessages = 0;
// Not reset between tests, so it is read only after the count has shown that a message came.
QString lastNotifyMessage;
// What qInstallMessageHandler returned: the handler below passes messages on to it, and
// cleanupTestCase puts it back.
QtMessageHandler previousHandler = nullptr;

// Counts the notifier's own category and hands on every message, counted or not, so Qt Test still
// sees them all. The category is a C string, so its text is compared and not its address.
void CountNotifyMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "veltrano.notify") == 0) {
        ++notifyMessages;
        lastNotifyMessage = message;
    }
    previousHandler(type, context, message);
}

// Who sends a signal: the owner of the service name or another connection, to everyone or
// to this program alone.
enum class From { Owner, OwnerToUs, Other, OtherToUs };

// Where the close or change falls: while the server's abilities are being asked, while the first
// Notify is unanswered and no id is known, or while an update is unanswered and the id is known
// already.
enum class Race { CloseWhileAsking, CloseWhileSending, ChangeWhileSending, CloseWhileUpdating };

// One ActionInvoked signal for send() to emit: who it comes from, which notification it names and
// which button.
struct Emission
{
    From from;
    // When false, send() names the id one above the shown one, a notification the notifier never
    // had.
    bool ourId;
    QString key;
};

} // namespace

Q_DECLARE_METATYPE(QList<Emission>)
Q_DECLARE_METATYPE(Race)

class TestWarningNotifier final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void showsUpdatesAndCloses_data();
    void showsUpdatesAndCloses();
    void leavesWindowAlone_data();
    void leavesWindowAlone();
    void racesWithPendingNotify_data();
    void racesWithPendingNotify();
    void answersOnlyOwnersActions_data();
    void answersOnlyOwnersActions();
    void dismissedStaysAway();

private:
    void send(const Mock &server, const Emission &emission, quint32 shownId);
    // A QDBusConnection is a handle looked up by name, so a fresh one each time refers to the same
    // open connection.
    QDBusConnection other() const { return QDBusConnection(QStringLiteral("other")); }
};

void TestWarningNotifier::initTestCase()
{
    RequirePrivateBuses();
    // The returned handle can be dropped: the connection lives on under its name until
    // cleanupTestCase closes it.
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    QVERIFY(other().isConnected());
    previousHandler = qInstallMessageHandler(CountNotifyMessages);
}

// Qt Test calls this before each data row too, so a count of 1 in a row belongs to that row alone.
void TestWarningNotifier::init()
{
    notifyMessages = 0;
}

void TestWarningNotifier::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

// An empty name leaves the template's own server name in place; the other row poses as a shell
// that needs a close and a fresh notification for a change.
void TestWarningNotifier::showsUpdatesAndCloses_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced in place") << QString() << true;
    // The shell drops the buttons of a notification replaced in place.
    QTest::newRow("GNOME Shell: the old one closed, a new one sent") << QStringLiteral("gnome-shell") << false;
}

void TestWarningNotifier::showsUpdatesAndCloses()
{
    QFETCH(QString, serverName);
    QFETCH(bool, inPlace);
    const Mock server = StartServer(QStringLiteral("body actions"), serverName);
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    DesktopWarningNotifier notifier(AppName, Icon);

    // Each second's show of the same notice, from the first on.
    for (int i = 0; i < 3; ++i)
        notifier.show(First);
    // The three shows above came before the event loop ran; the call list below proves that they
    // led to a single Notify.
    TRY_COMPARE_WITH_TIMEOUT(notifier.phase(), Phase::Shown, 10'000);
    const quint32 firstId = notifier.shownId();
    // 0 stands for nothing shown, as the checks after a close rely on.
    QVERIFY(firstId != 0);
    // Repeats of a notice already shown send nothing. Six shows in all lead to two Notify calls,
    // one for each text.
    notifier.show(First);
    notifier.show(First);
    notifier.show(Second);
    // The count tells that the update has reached the server, the phase that its answer is back.
    // Only then is shownId() the id of the update.
    TRY_COMPARE(Calls(server, QStringLiteral("Notify")).size(), 2);
    TRY_COMPARE(notifier.phase(), Phase::Shown);

    const QList<MockCall> calls = server->calls();
    const QStringList asked{QStringLiteral("GetCapabilities"), QStringLiteral("GetServerInformation"),
                            QStringLiteral("Notify")};
    // The whole record is compared, so the server must be asked about itself once and not again
    // for the update.
    QCOMPARE(Methods(calls),
             asked
                 + (inPlace ? QStringList{QStringLiteral("Notify")}
                            : QStringList{QStringLiteral("CloseNotification"), QStringLiteral("Notify")}));
    // The first Notify comes after the two questions, hence index 2.
    const QVariantList notify = calls.at(2).arguments;
    QCOMPARE(notify.size(), 8);
    // An id of 0 asks for a new notification. The buttons go out as one flat list, key and label
    // in turn.
    QCOMPARE(notify.mid(0, 6),
             (QVariantList{AppName, 0u, Icon, First.summary, First.body,
                           QStringList{First.firstKey, First.firstLabel, First.secondKey, First.secondLabel}}));
    const auto hints = qdbus_cast<QVariantMap>(notify.at(6));
    // QVariantMap keeps its keys sorted, so the expected order is alphabetical.
    QCOMPARE(hints.keys(), (QStringList{QStringLiteral("resident"), QStringLiteral("urgency")}));
    // The specification wants this hint as a byte. The number alone would compare equal as an int,
    // so the type is checked separately; 2 is its critical level.
    QCOMPARE(hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
    QCOMPARE(hints.value(QStringLiteral("urgency")).toInt(), 2);
    QCOMPARE(hints.value(QStringLiteral("resident")), QVariant(true));
    // A timeout of 0 asks the server never to let the notification expire on its own.
    QCOMPARE(notify.at(7), QVariant(0));

    // The update is the last call in both rows: it names the first id when replacing in place and
    // 0 after a close.
    const QVariantList update = calls.last().arguments;
    QCOMPARE(update.at(1), QVariant(inPlace ? firstId : 0u));
    QCOMPARE(update.at(4), QVariant(Second.body));
    if (inPlace) {
        QCOMPARE(notifier.shownId(), firstId);
    } else {
        // Index 3 lies between the two Notify calls: the old notification is closed by its id
        // before the new one is sent.
        QCOMPARE(calls.at(3).arguments, QVariantList{firstId});
        QVERIFY(notifier.shownId() != firstId);
    }

    // Taken before close(), so it can be compared with the id the server is asked to close.
    const quint32 shown = notifier.shownId();
    notifier.close();
    // Idle at once, without waiting for the server's answer.
    QCOMPARE(notifier.phase(), Phase::Idle);
    // The row that replaces by closing has one CloseNotification behind it already, so this is its
    // second.
    TRY_COMPARE(Calls(server, QStringLiteral("CloseNotification")).size(), inPlace ? 1 : 2);
    QCOMPARE(Calls(server, QStringLiteral("CloseNotification")).last().arguments, QVariantList{shown});
    QCOMPARE(notifyMessages, 0);
}

// Each row is a reason for the desktop notice to stay away. method and code replace one of the
// mock's methods, and reason is a part of the log line expected. An empty calls list leaves the
// record unchecked.
void TestWarningNotifier::leavesWindowAlone_data()
{
    QTest::addColumn<QString>("capabilities"); // null: no server at all
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("code");
    // Per warning; none: the server is still busy and not asked.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("timeoutMs");

    const QStringList asked{QStringLiteral("GetCapabilities"), QStringLiteral("GetServerInformation")};
    const QString noButtons = QStringLiteral("draws no buttons"), noAnswer = QStringLiteral("answered");
    // The capabilities lack actions, so no Notify may follow the two questions.
    QTest::newRow("no actions") << QStringLiteral("body body-markup") << QString() << QString() << QString() << asked
                                << noButtons << 3000;
    // The capabilities look sufficient here; it is the server's name that has to decide.
    QTest::newRow("dunst lists actions, draws no buttons") << QStringLiteral("body actions") << QStringLiteral("dunst")
                                                           << QString() << QString() << asked << noButtons << 3000;
    QTest::newRow("mako likewise") << QStringLiteral("actions body") << QStringLiteral("mako") << QString() << QString()
                                   << asked << noButtons << 3000;
    // Here the server qualifies, so Notify is sent, and its error is what silences the warning.
    QTest::newRow("refuses the notice") << QStringLiteral("body actions") << QString() << QStringLiteral("Notify")
                                        << Refuse << asked + QStringList{QStringLiteral("Notify")}
                                        << QStringLiteral("did not show") << 3000;
    QTest::newRow("no server") << QString() << QString() << QString() << QString() << QStringList() << noAnswer << 3000;
    // Held for longer than the notifier waits.
    QTest::newRow("never answers") << QStringLiteral("body actions") << QString() << QStringLiteral("GetCapabilities")
                                   << QStringLiteral("__import__('time').sleep(3)\nret = ['actions']") << QStringList()
                                   << noAnswer << 300;
}

void TestWarningNotifier::leavesWindowAlone()
{
    QFETCH(QString, capabilities);
    QFETCH(QString, serverName);
    QFETCH(QString, method);
    QFETCH(QString, code);
    QFETCH(QStringList, calls);
    QFETCH(QString, reason);
    QFETCH(int, timeoutMs);
    Mock server;
    // Null and not merely empty: an empty text would still start a server, one without
    // capabilities.
    if (!capabilities.isNull()) {
        QMap<QString, QString> replaced;
        if (!method.isEmpty())
            replaced[method] = code;
        server = StartServer(capabilities, serverName, replaced);
        QVERIFY2(server->isReady(), qPrintable(server->error()));
    }
    DesktopWarningNotifier notifier(AppName, Icon, std::chrono::milliseconds(timeoutMs));

    // Two warnings: the reason is said once.
    for (int warning = 0; warning < 2; ++warning) {
        // Shown twice in a row, as the repeated shows of one warning would be; together they must
        // ask the server once.
        notifier.show(First);
        notifier.show(First);
        TRY_COMPARE_WITH_TIMEOUT(notifier.phase(), Phase::Silent, 10'000);
        // A new text is no reason to try again within the same warning: the phase stays Silent.
        notifier.show(Second);
        QCOMPARE(notifier.phase(), Phase::Silent);
        QCOMPARE(notifier.shownId(), 0u);
        // Still 1 in the second round, as nothing resets the count between the two warnings.
        QCOMPARE(notifyMessages, 1);
        QVERIFY2(lastNotifyMessage.contains(reason), qPrintable(lastNotifyMessage));
        // Closing ends the warning and its silence, so the next show asks the server anew.
        notifier.close();
        QCOMPARE(notifier.phase(), Phase::Idle);
    }
    // Both warnings ask in full, hence the list twice over. The first condition covers the row
    // without a server.
    if (server && !calls.isEmpty())
        QCOMPARE(server->calledMethods(), calls + calls);
}

// calls is the complete record expected, and lastArguments the beginning of its last call's
// arguments.
void TestWarningNotifier::racesWithPendingNotify_data()
{
    QTest::addColumn<Race>("race");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QVariantList>("lastArguments");

    const QString asking = QStringLiteral("GetCapabilities"), info = QStringLiteral("GetServerInformation"),
                  notify = QStringLiteral("Notify"), closing = QStringLiteral("CloseNotification");
    // The question that was closed leads to no Notify. The second show asks again, so the pair of
    // questions appears twice but a single Notify follows.
    QTest::newRow("closed while the server is asked, then shown again")
        << Race::CloseWhileAsking << QStringList{asking, info, asking, info, notify}
        << QVariantList{AppName, 0u, Icon, First.summary, First.body};
    // The id 41 is known only from Notify's answer, so the close has to wait for it and is then
    // sent all the same; otherwise the notification would stay on screen.
    QTest::newRow("closed while its Notify is on its way")
        << Race::CloseWhileSending << QStringList{asking, info, notify, closing} << QVariantList{41u};
    // The second Notify carries 41 as the id to replace, so it cannot leave before the first is
    // answered. Sent earlier it would carry 0 and leave two notifications.
    QTest::newRow("changed while its Notify is on its way")
        << Race::ChangeWhileSending << QStringList{asking, info, notify, notify}
        << QVariantList{AppName, 41u, Icon, Second.summary, Second.body};
    QTest::newRow("closed while its update is on its way")
        << Race::CloseWhileUpdating << QStringList{asking, info, notify, notify, closing} << QVariantList{41u};
}

// The slow Notify holds its answer for 0.3 seconds, the gap in which the close or change is made.
// Each row then waits for the expected number of calls and compares the record as a whole.
void TestWarningNotifier::racesWithPendingNotify()
{
    QFETCH(Race, race);
    QFETCH(QStringList, calls);
    QFETCH(QVariantList, lastArguments);
    const Mock server = StartServer(QStringLiteral("body actions"), {}, {{QStringLiteral("Notify"), SlowNotify}});
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    DesktopWarningNotifier notifier(AppName, Icon);

    notifier.show(First);
    switch (race) {
    // No event loop runs between these calls, so the server's answer cannot have been taken in
    // before the close.
    case Race::CloseWhileAsking:
        notifier.close();
        notifier.show(First);
        break;
    case Race::CloseWhileSending:
        TRY_COMPARE(notifier.phase(), Phase::Sending);
        notifier.close();
        break;
    case Race::ChangeWhileSending:
        TRY_COMPARE(notifier.phase(), Phase::Sending);
        notifier.show(Second);
        break;
    case Race::CloseWhileUpdating:
        TRY_COMPARE(notifier.phase(), Phase::Shown);
        notifier.show(Second);
        // Compared without waiting: show() itself moves to Sending, so the close below surely
        // falls into the pending update.
        QCOMPARE(notifier.phase(), Phase::Sending);
        notifier.close();
        break;
    }

    // These two races end with the notice gone, the other two with it shown.
    const bool closed = race == Race::CloseWhileSending || race == Race::CloseWhileUpdating;
    TRY_COMPARE_WITH_TIMEOUT(server->calledMethods().size(), calls.size(), 10'000);
    TRY_COMPARE(notifier.phase(), closed ? Phase::Idle : Phase::Shown);
    const QList<MockCall> made = server->calls();
    QCOMPARE(Methods(made), calls);
    // Only as many arguments as the row gives; buttons and hints are covered by
    // showsUpdatesAndCloses.
    QCOMPARE(made.last().arguments.mid(0, lastArguments.size()), lastArguments);
    // 41 after a change as well, because SlowNotify returns the id it was asked to replace.
    QCOMPARE(notifier.shownId(), closed ? 0u : 41u);
    QCOMPARE(notifyMessages, 0);
}

// Emits one ActionInvoked as the row describes. A check that fails in here returns from this
// helper alone, so the caller has to look at currentTestFailed() afterwards.
void TestWarningNotifier::send(const Mock &server, const Emission &emission, quint32 shownId)
{
    // With 5 shown, a foreign id would be 6.
    const quint32 id = emission.ourId ? shownId : shownId + 1;
    // The unique name of this program's session connection, the destination of the signals meant
    // for us alone.
    const QString us = QDBusConnection::sessionBus().baseService();
    switch (emission.from) {
    case From::Owner:
    case From::OwnerToUs:
        QVERIFY(EmitFromServer(server, QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, emission.key},
                               emission.from == From::OwnerToUs ? us : QString()));
        break;
    case From::Other:
    case From::OtherToUs: {
        const QString path = QStringLiteral("/org/freedesktop/Notifications");
        // A targeted signal is delivered to us by its address, whether or not we subscribed to its
        // sender, so the receiver has to check who sent it.
        QDBusMessage signal = emission.from == From::Other
            ? QDBusMessage::createSignal(path, Interface, QStringLiteral("ActionInvoked"))
            : QDBusMessage::createTargetedSignal(us, path, Interface, QStringLiteral("ActionInvoked"));
        signal << id << emission.key;
        QVERIFY(other().send(signal));
        // The bus routes a connection's messages in order: once it answers this, the signal
        // is on its way to us, ahead of anything the owner sends next.
        QCOMPARE(other().call(BusDaemonCall(QStringLiteral("GetId"))).type(), QDBusMessage::ReplyMessage);
        break;
    }
    }
}

// answers lists the keys expected in order; an empty list means that nothing may be answered.
void TestWarningNotifier::answersOnlyOwnersActions_data()
{
    QTest::addColumn<QList<Emission>>("emissions");
    QTest::addColumn<QStringList>("answers");

    const QString postpone = First.firstKey, cancel = First.secondKey;
    QTest::newRow("the owner, first button") << QList<Emission>{{From::Owner, true, postpone}} << QStringList{postpone};
    QTest::newRow("the owner, second button") << QList<Emission>{{From::Owner, true, cancel}} << QStringList{cancel};
    // One press arrives twice, from the owner and from another connection, and must be answered
    // once.
    QTest::newRow("GNOME Shell: from the owner to us, and broadcast from the shell's connection")
        << QList<Emission>{{From::OwnerToUs, true, cancel}, {From::Other, true, cancel}} << QStringList{cancel};
    // Both signals are from the owner and valid, yet a warning is answered once.
    QTest::newRow("the owner twice") << QList<Emission>{{From::Owner, true, postpone}, {From::Owner, true, postpone}}
                                     << QStringList{postpone};
    QTest::newRow("another connection") << QList<Emission>{{From::Other, true, postpone}} << QStringList();
    QTest::newRow("another connection, addressed to us")
        << QList<Emission>{{From::OtherToUs, true, cancel}} << QStringList();
    QTest::newRow("another notification") << QList<Emission>{{From::Owner, false, postpone}} << QStringList();
    // The specification's key for a click on the notification itself, which is neither of the two
    // offered here.
    QTest::newRow("a key not offered") << QList<Emission>{{From::Owner, true, QStringLiteral("default")}}
                                       << QStringList();
}

void TestWarningNotifier::answersOnlyOwnersActions()
{
    QFETCH(QList<Emission>, emissions);
    QFETCH(QStringList, answers);
    const Mock server = StartServer(QStringLiteral("body actions"));
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    DesktopWarningNotifier notifier(AppName, Icon);
    // In place before the notice is shown, so that an answer cannot come unseen.
    QSignalSpy answered(&notifier, &WarningNotifier::answered);
    notifier.show(First);
    TRY_COMPARE_WITH_TIMEOUT(notifier.phase(), Phase::Shown, 10'000);
    const quint32 id = notifier.shownId();

    for (const Emission &emission : std::as_const(emissions)) {
        send(server, emission, id);
        if (QTest::currentTestFailed())
            return;
    }
    // The owner's last word: everything before it has been taken in once this is.
    QVERIFY(EmitFromServer(server, QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {id, 2u}));
    // The close sets the id back to 0, which makes it a mark that can be waited for even in rows
    // where no answer is expected.
    TRY_COMPARE(notifier.shownId(), 0u);

    QStringList keys;
    for (const QList<QVariant> &arguments : std::as_const(answered))
        keys << arguments.value(0).toString();
    // Number and order are both compared, so a second answer to the same notice fails the row.
    QCOMPARE(keys, answers);
}

// Closed by the user (or by the server after a button): that warning sends nothing more, and
// the next one shows again.
void TestWarningNotifier::dismissedStaysAway()
{
    // The record at the end is the proof: two complete rounds, with neither a Notify for Second
    // nor a CloseNotification for a notice that is already gone.
    const Mock server = StartServer(QStringLiteral("body actions"));
    QVERIFY2(server->isReady(), qPrintable(server->error()));
    DesktopWarningNotifier notifier(AppName, Icon);
    notifier.show(First);
    TRY_COMPARE_WITH_TIMEOUT(notifier.phase(), Phase::Shown, 10'000);

    QVERIFY(
        EmitFromServer(server, QStringLiteral("NotificationClosed"), QStringLiteral("uu"), {notifier.shownId(), 2u}));
    // Silent and not Idle: the warning goes on, but its notice has been dismissed.
    TRY_COMPARE(notifier.phase(), Phase::Silent);
    notifier.show(Second);
    // Ends the dismissed warning. Without it the next show would still belong to that warning and
    // stay silent.
    notifier.close();
    notifier.show(First);
    TRY_COMPARE(notifier.phase(), Phase::Shown);

    const QStringList warning{QStringLiteral("GetCapabilities"), QStringLiteral("GetServerInformation"),
                              QStringLiteral("Notify")};
    QCOMPARE(server->calledMethods(), warning + warning);
}

QTEST_GUILESS_MAIN(TestWarningNotifier)
#include "tst_warningnotifier.moc"
