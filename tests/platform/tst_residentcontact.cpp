// A later launch's call to the running copy on a private session bus, against stand-ins that
// hold the copy's name on a connection of their own: one that ends in the middle of the call,
// as a copy that is killed or quitting does, and one that stays and refuses the call.
#include "SessionInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace veltrano;

namespace {

const QString Name = u"org.veltrano.Veltrano"_s;
const QString StandInConnection = u"stand-in"_s;

// Holds the name on its own connection, served on its own thread while the launch's call
// blocks the test's.
class StandIn final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veltrano.Veltrano1")

public:
    // Older: a copy of a version before the activated methods, which answers Show.
    enum class Kind { Vanishes, Refuses, Older };
    explicit StandIn(Kind kind)
        : m_kind(kind)
    {
    }

public Q_SLOTS:
    // A copy that has begun to quit answers so; the launch tries again.
    Q_SCRIPTABLE int Cancel(QString &message)
    {
        message = u"veltrano: the running Veltrano is quitting"_s;
        return ResidentQuitting;
    }

    Q_SCRIPTABLE void Show()
    {
        if (m_kind == Kind::Older) {
            ++shows;
            return;
        }
        if (m_kind == Kind::Refuses) {
            sendErrorReply(QDBusError::AccessDenied, u"not yours"_s);
            return;
        }
        // Never answered: the connection closes once this call has returned.
        setDelayedReply(true);
        QMetaObject::invokeMethod(
            this, [] { QDBusConnection::disconnectFromBus(StandInConnection); }, Qt::QueuedConnection);
    }

public:
    std::atomic<int> shows = 0;

private:
    Kind m_kind;
};

bool nameOwned()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(Name).value();
}

} // namespace

class TestResidentContact : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void noCopy();
    void copyEndsDuringTheCall();
    void copyRefuses();
    void olderCopyShowsWithoutActivation();
    void copyStartingOrQuitting_data();
    void copyStartingOrQuitting();
    void cleanup();
    void cleanupTestCase();

private:
    void startStandIn(StandIn::Kind kind, bool withObject = true);

    QThread m_thread;
    StandIn *m_standIn = nullptr;
};

void TestResidentContact::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under with-private-buses.sh");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    m_thread.start();
}

void TestResidentContact::startStandIn(StandIn::Kind kind, bool withObject)
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, StandInConnection);
    QVERIFY(bus.isConnected());
    m_standIn = new StandIn(kind);
    m_standIn->moveToThread(&m_thread);
    if (withObject)
        QVERIFY(
            bus.registerObject(QLatin1String(InstanceObjectPath), m_standIn, QDBusConnection::ExportScriptableSlots));
    QVERIFY(bus.registerService(Name));
    QVERIFY(nameOwned());
}

void TestResidentContact::cleanup()
{
    QDBusConnection::disconnectFromBus(StandInConnection);
    if (m_standIn) {
        QMetaObject::invokeMethod(m_standIn, &QObject::deleteLater);
        m_standIn = nullptr;
    }
    QVERIFY(QTest::qWaitFor([] { return !nameOwned(); }, 5000));
}

void TestResidentContact::cleanupTestCase()
{
    m_thread.quit();
    m_thread.wait();
}

void TestResidentContact::noCopy()
{
    const ResidentContact contact = ContactResident(Name, {InstanceCall::Show, {}});
    QCOMPARE(contact.outcome, ResidentContact::Outcome::NoResident);
}

void TestResidentContact::copyEndsDuringTheCall()
{
    // The bus had routed the call to the old copy: the launch becomes the first, for a
    // window as for options, and does not end with nothing on the screen.
    startStandIn(StandIn::Kind::Vanishes);
    const ResidentContact contact = ContactResident(Name, {InstanceCall::Show, {}});
    QVERIFY2(contact.outcome == ResidentContact::Outcome::NoResident, qPrintable(contact.answer.message));
    QVERIFY(!nameOwned());
}

void TestResidentContact::copyRefuses()
{
    // A copy that is there and says no is heard; no second copy starts beside it.
    startStandIn(StandIn::Kind::Refuses);
    const ResidentContact contact = ContactResident(Name, {InstanceCall::Show, {}});
    QCOMPARE(contact.outcome, ResidentContact::Outcome::Answered);
    QCOMPARE(contact.answer.status, 1);
    QVERIFY2(contact.answer.message.contains(u"not yours"_s), qPrintable(contact.answer.message));
}

void TestResidentContact::olderCopyShowsWithoutActivation()
{
    // A later launch from a launcher still brings up a copy that knows no activation.
    startStandIn(StandIn::Kind::Older);
    const ResidentContact contact = ContactResident(Name, {InstanceCall::Show, {}, u"panel/veltrano/1-0-h_TIME42"_s});
    QCOMPARE(contact.outcome, ResidentContact::Outcome::Answered);
    QCOMPARE(contact.answer.status, 0);
    QCOMPARE(m_standIn->shows.load(), 1);
}

void TestResidentContact::copyStartingOrQuitting_data()
{
    QTest::addColumn<bool>("withObject");
    QTest::addColumn<InstanceCall>("call");
    // The name claimed, the object not there yet: a copy still building its window.
    QTest::newRow("starting") << false << InstanceCall::Show;
    QTest::newRow("quitting") << true << InstanceCall::Cancel;
}

void TestResidentContact::copyStartingOrQuitting()
{
    QFETCH(bool, withObject);
    QFETCH(InstanceCall, call);
    startStandIn(StandIn::Kind::Older, withObject);
    const ResidentContact contact = ContactResident(Name, {call, {}});
    QVERIFY2(contact.outcome == ResidentContact::Outcome::Retry, qPrintable(contact.answer.message));
}

QTEST_GUILESS_MAIN(TestResidentContact)
#include "tst_residentcontact.moc"
