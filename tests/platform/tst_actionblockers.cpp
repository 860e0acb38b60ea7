/*
 * Runs LogindActionBlockers against a mocked logind and checks the names it hands to its callback
 * for an action. One test feeds a fixed lock table through ListInhibitors and compares the
 * filtered and formatted result; the other lets the lookup fail in several ways and expects an
 * empty list. Both wait on a Listed record that the callback writes to by reference, so the record
 * has to outlive the wait. The mock's method is set up before list() is called, as the answer
 * comes from its body.
 */
#include "DBusMock.h"
#include "LogindActionBlockers.h"
#include "TryMacros.h"

#include <QCoreApplication>
#include <QTest>

using namespace veltrano;
using namespace veltrano::test;

Q_DECLARE_METATYPE(veltrano::ActionKind)

namespace {

using Mock = std::unique_ptr<DBusMock>;

const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");

// What logind would list on a desktop: locks in every mode, one of them this program's own.
QString Inhibitors()
{
    // Each row tries a rule of the filter. "Copying files " must lose its trailing blank, the
    // second Updater row must not name Updater twice, "shutdown-later" must not match as a part of
    // a word, the row with this process's id is left out, and a "weak" lock does not count. The
    // first column is a colon-separated list, so "sleep:shutdown" concerns both kinds of action.
    return QStringLiteral(R"(ret = [
    ('shutdown:sleep', 'Updater', 'Installing updates', 'block', 1000, 4242),
    ('shutdown', 'Backup', 'Copying files ', 'delay', 1000, 4243),
    ('sleep', 'NetworkManager', 'NetworkManager needs to turn off networks', 'delay', 0, 600),
    ('sleep:shutdown', 'Updater', 'Installing updates', 'delay', 1000, 4242),
    ('idle', 'Video player', 'Playing', 'block', 1000, 4244),
    ('handle-power-key:handle-lid-switch', 'GNOME', 'Handling keys', 'block', 1000, 4245),
    ('shutdown-later', 'Odd', 'Not a lock logind takes', 'block', 1000, 4246),
    ('shutdown', 'Veltrano', 'Our own', 'block', 1000, %1),
    ('shutdown:sleep', 'Mail', 'Sending', 'weak', 1000, 4247),
])")
        .arg(QCoreApplication::applicationPid());
}

// What done was handed, and how often it was called.
struct Listed
{
    // Tells a callback that has not come yet from one that came with an empty list.
    int calls = 0;
    QStringList blockers;
};

} // namespace

class TestActionBlockers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void namesWhatHoldsActionBack_data();
    void namesWhatHoldsActionBack();
    void namesNobodyWithoutAnswer_data();
    void namesNobodyWithoutAnswer();
};

void TestActionBlockers::initTestCase()
{
    RequirePrivateBuses();
}

void TestActionBlockers::namesWhatHoldsActionBack_data()
{
    QTest::addColumn<ActionKind>("action");
    QTest::addColumn<QStringList>("blockers");

    // The names keep the order of the table, and comparing string lists checks order too. Backup
    // is absent from the sleep list because its lock names shutdown only.
    const QStringList shutdown{QStringLiteral("Updater: Installing updates"), QStringLiteral("Backup: Copying files")};
    const QStringList sleep{QStringLiteral("Updater: Installing updates"),
                            QStringLiteral("NetworkManager: NetworkManager needs to turn off networks")};
    QTest::newRow("关机") << ActionKind::PowerOff << shutdown;
    QTest::newRow("重启") << ActionKind::Restart << shutdown;
    QTest::newRow("睡眠") << ActionKind::Sleep << sleep;
    QTest::newRow("待机") << ActionKind::Standby << sleep;
    QTest::newRow("休眠") << ActionKind::Hibernate << sleep;
    // logind ends a session whatever locks are held.
    QTest::newRow("注销") << ActionKind::LogOff << QStringList();
    QTest::newRow("断开ADSL") << ActionKind::HangUp << QStringList();
}

void TestActionBlockers::namesWhatHoldsActionBack()
{
    QFETCH(ActionKind, action);
    QFETCH(QStringList, blockers);
    const Mock logind = DBusMock::logind();
    QVERIFY2(logind->isReady(), qPrintable(logind->error()));
    QVERIFY(
        logind->addMethod(Manager, QStringLiteral("ListInhibitors"), {}, QStringLiteral("a(ssssuu)"), Inhibitors()));
    LogindActionBlockers list;
    QObject context;
    Listed listed;

    list.list(action, &context, [&](const QStringList &found) {
        ++listed.calls;
        listed.blockers = found;
    });

    // Still zero: the answer has to come through the event loop, not from inside list().
    QCOMPARE(listed.calls, 0);
    TRY_COMPARE_WITH_TIMEOUT(listed.calls, 1, 10'000);
    QCOMPARE(listed.blockers, blockers);
}

void TestActionBlockers::namesNobodyWithoutAnswer_data()
{
    QTest::addColumn<QString>("signature"); // null: no logind at all
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("timeoutMs");

    QTest::newRow("no logind") << QString() << QString() << 3000;
    QTest::newRow("refused") << QStringLiteral("a(ssssuu)")
                             << QStringLiteral("raise dbus.exceptions.DBusException('no', "
                                               "name='org.freedesktop.DBus.Error.AccessDenied')")
                             << 3000;
    // Two strings for each lock instead of the full six fields: a reply does arrive, but not in
    // the shape of a lock list.
    QTest::newRow("another answer") << QStringLiteral("a(ss)") << QStringLiteral("ret = [('shutdown', 'Updater')]")
                                    << 3000;
    // Held for longer than the list waits.
    QTest::newRow("never answers") << QStringLiteral("a(ssssuu)")
                                   << QStringLiteral("__import__('time').sleep(3)\n") + Inhibitors() << 300;
}

void TestActionBlockers::namesNobodyWithoutAnswer()
{
    QFETCH(QString, signature);
    QFETCH(QString, code);
    QFETCH(int, timeoutMs);
    Mock logind;
    if (!signature.isNull()) {
        logind = DBusMock::logind();
        QVERIFY2(logind->isReady(), qPrintable(logind->error()));
        QVERIFY(logind->addMethod(Manager, QStringLiteral("ListInhibitors"), {}, signature, code));
    }
    // In the last row 300 ms run out well before the mock's sleep of 3 s ends, so the empty list
    // there comes from the time limit.
    LogindActionBlockers list{std::chrono::milliseconds(timeoutMs)};
    QObject context;
    // Starts with an entry, so that an empty list at the end proves the callback replaced it.
    Listed listed{0, {QStringLiteral("not answered")}};

    list.list(ActionKind::PowerOff, &context, [&](const QStringList &found) {
        ++listed.calls;
        listed.blockers = found;
    });

    TRY_COMPARE_WITH_TIMEOUT(listed.calls, 1, 10'000);
    QCOMPARE(listed.blockers, QStringList());
}

QTEST_GUILESS_MAIN(TestActionBlockers)
#include "tst_actionblockers.moc"
