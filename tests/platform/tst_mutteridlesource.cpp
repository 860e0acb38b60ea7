// GNOME's idle monitor as the user's absence source, against a stand-in for Mutter's
// org.gnome.Mutter.IdleMonitor on a private session bus: the watches it adds and removes, the
// crossings it passes on, and its watches made again when the shell restarts.
#include "DBusMock.h"
#include "MutterIdleSource.h"
#include "TryMacros.h"

#include <QSignalSpy>
#include <QTest>

using namespace veltrano;
using namespace veltrano::test;

namespace {

using Mock = std::unique_ptr<DBusMock>;

const QString Service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString Path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString Interface = QStringLiteral("org.gnome.Mutter.IdleMonitor");
constexpr uint IdleWatch = 7;
constexpr uint ActiveWatch = 8;

Mock StartMonitor()
{
    Mock mock = DBusMock::startObject(DBusMock::Bus::Session, Service, Path, Interface);
    if (!mock->isReady())
        return mock;
    mock->addMethod({}, QStringLiteral("AddIdleWatch"), QStringLiteral("t"), QStringLiteral("u"),
                    QStringLiteral("ret = %1").arg(IdleWatch));
    mock->addMethod({}, QStringLiteral("AddUserActiveWatch"), {}, QStringLiteral("u"),
                    QStringLiteral("ret = %1").arg(ActiveWatch));
    mock->addMethod({}, QStringLiteral("RemoveWatch"), QStringLiteral("u"), {}, {});
    mock->clearCalls();
    return mock;
}

void Fire(const Mock &monitor, uint id)
{
    monitor->callMock(QStringLiteral("EmitSignal"),
                      {Interface, QStringLiteral("WatchFired"), QStringLiteral("u"), QVariantList{id}});
}

// The arguments of each call of method, as text.
QStringList CallsOf(const Mock &monitor, const QString &method)
{
    QStringList found;
    for (const MockCall &call : monitor->calls()) {
        if (call.method == method)
            found << (call.arguments.isEmpty() ? QString() : call.arguments.first().toString());
    }
    return found;
}

// A signal of the stand-in's after the ones under test: once it has come, so have they (one
// connection, one order).
class Barrier final : public QObject
{
    Q_OBJECT

public:
    explicit Barrier(const Mock &monitor)
        : m_monitor(monitor)
    {
        QDBusConnection::sessionBus().connect(Service, Path, Interface, QStringLiteral("Barrier"), this, SLOT(reach()));
    }
    bool pass()
    {
        const int before = m_reached;
        m_monitor->callMock(QStringLiteral("EmitSignal"),
                            {Interface, QStringLiteral("Barrier"), QString(), QVariantList{}});
        return QTest::qWaitFor([&] { return m_reached > before; }, 5000);
    }

private Q_SLOTS:
    void reach() { ++m_reached; }

private:
    const Mock &m_monitor;
    int m_reached = 0;
};

} // namespace

class TestMutterIdleSource final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void absentWithoutMonitor();
    void crossingsInOrder();
    void shellRestarted();
};

void TestMutterIdleSource::initTestCase()
{
    RequirePrivateBuses();
}

void TestMutterIdleSource::absentWithoutMonitor()
{
    QVERIFY(!MutterIdleSource::open());
}

void TestMutterIdleSource::crossingsInOrder()
{
    const Mock monitor = StartMonitor();
    QVERIFY2(monitor->isReady(), qPrintable(monitor->error()));
    const std::unique_ptr<MutterIdleSource> source = MutterIdleSource::open();
    QVERIFY(source);
    QSignalSpy idle(source.get(), &IdleSource::idle);
    QSignalSpy active(source.get(), &IdleSource::active);

    QVERIFY(source->start(20 * 60 * 1000));
    TRY_COMPARE(CallsOf(monitor, QStringLiteral("AddIdleWatch")), QStringList{QStringLiteral("1200000")});
    // Another client's watch, and a user-active watch not yet ours, are no crossing.
    Fire(monitor, 99);
    Fire(monitor, ActiveWatch);
    Fire(monitor, IdleWatch);
    TRY_COMPARE(idle.size(), 1);
    QCOMPARE(active.size(), 0);
    TRY_COMPARE(CallsOf(monitor, QStringLiteral("AddUserActiveWatch")).size(), 1);
    Fire(monitor, ActiveWatch);
    TRY_COMPARE(active.size(), 1);
    // The idle watch stays and fires again at the next crossing.
    Fire(monitor, IdleWatch);
    TRY_COMPARE(idle.size(), 2);
    TRY_COMPARE(CallsOf(monitor, QStringLiteral("AddUserActiveWatch")).size(), 2);

    source->stop();
    TRY_COMPARE(CallsOf(monitor, QStringLiteral("RemoveWatch")),
                (QStringList{QString::number(IdleWatch), QString::number(ActiveWatch)}));
    Fire(monitor, IdleWatch);
    Fire(monitor, ActiveWatch);
    QVERIFY(Barrier(monitor).pass());
    QCOMPARE(idle.size(), 2);
    QCOMPARE(active.size(), 1);
}

void TestMutterIdleSource::shellRestarted()
{
    Mock monitor = StartMonitor();
    QVERIFY2(monitor->isReady(), qPrintable(monitor->error()));
    const std::unique_ptr<MutterIdleSource> source = MutterIdleSource::open();
    QVERIFY(source);
    QSignalSpy idle(source.get(), &IdleSource::idle);
    QSignalSpy active(source.get(), &IdleSource::active);
    QVERIFY(source->start(60 * 1000));
    TRY_COMPARE(CallsOf(monitor, QStringLiteral("AddIdleWatch")).size(), 1);
    Fire(monitor, IdleWatch);
    TRY_COMPARE(idle.size(), 1);

    // Restarting the shell takes the user's hand: back, and the absence counts again.
    monitor->stop();
    monitor = StartMonitor();
    QVERIFY2(monitor->isReady(), qPrintable(monitor->error()));
    TRY_COMPARE(CallsOf(monitor, QStringLiteral("AddIdleWatch")), QStringList{QStringLiteral("60000")});
    QCOMPARE(active.size(), 1);
    Fire(monitor, IdleWatch);
    TRY_COMPARE(idle.size(), 2);
}

QTEST_GUILESS_MAIN(TestMutterIdleSource)
#include "tst_mutteridlesource.moc"
