// The user's absence on Linux: which sources a session may use, the source chosen once and only
// when needed, and the watch's met and lost in the order the source tells them.
#include "LinuxUserIdleWatch.h"

#include <QSignalSpy>
#include <QTest>

using namespace veltrano;

Q_DECLARE_METATYPE(QList<IdleSourceKind>)

namespace {

// A source the test moves by hand: start notes the threshold and returns the result fixed at
// construction, and the tell methods emit the signals. They emit after stop as well, so a test can
// check that the watch itself turns a late signal away.
class FakeIdleSource final : public IdleSource
{
public:
    explicit FakeIdleSource(bool starts = true)
        : m_starts(starts)
    {
    }
    bool start(qint64 thresholdMs) override
    {
        startedWith = thresholdMs;
        return m_starts;
    }
    void stop() override { ++stops; }
    void tellIdle() { Q_EMIT idle(); }
    void tellActive() { Q_EMIT active(); }

    // Stays 0 until start is called; the unit is milliseconds, while RunCondition counts seconds.
    qint64 startedWith = 0;
    int stops = 0;

private:
    bool m_starts;
};

// The condition for an absence of that many minutes: 20 becomes 1200 seconds, which the watch
// hands to its source as 1,200,000 milliseconds.
RunCondition Away(qint64 minutes)
{
    RunCondition condition;
    condition.kind = ConditionKind::UserIdle;
    condition.seconds = minutes * 60;
    return condition;
}

} // namespace

class TestUserIdleWatch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void candidates_data();
    void candidates();
    void chosenOnceWhenNeeded();
    void noSource_data();
    void noSource();
    void metAndLostInOrder();
};

// Mutter comes first in every row. A Wayland display or the session type wayland, either one
// alone, adds the Wayland source and keeps X11 out; without both, an X11 display adds X11.
void TestUserIdleWatch::candidates_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("x11Display");
    QTest::addColumn<QList<IdleSourceKind>>("expected");

    using K = IdleSourceKind;
    QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray(":0")
                                 << QList<K>{K::Mutter, K::X11};
    QTest::newRow("X11 display, no session type")
        << QByteArray() << QByteArray() << QByteArray(":0") << QList<K>{K::Mutter, K::X11};
    // XWayland's counter sees only X11 windows' input: never read inside a Wayland session.
    QTest::newRow("Wayland with XWayland")
        << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0") << QList<K>{K::Mutter, K::Wayland};
    QTest::newRow("Wayland display only, XWayland")
        << QByteArray("wayland-1") << QByteArray() << QByteArray(":1") << QList<K>{K::Mutter, K::Wayland};
    QTest::newRow("session type only, XWayland")
        << QByteArray() << QByteArray("wayland") << QByteArray(":0") << QList<K>{K::Mutter, K::Wayland};
    // With no display of either kind Mutter is the one candidate left.
    QTest::newRow("no display") << QByteArray() << QByteArray("tty") << QByteArray() << QList<K>{K::Mutter};
}

void TestUserIdleWatch::candidates()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, x11Display);
    QFETCH(QList<IdleSourceKind>, expected);
    QCOMPARE(IdleSourceCandidates({{}, waylandDisplay, sessionType, x11Display}), expected);
}

// The candidates are opened in order up to the first that succeeds, and that result is kept:
// neither the later starts nor the stop between them opens anything again.
void TestUserIdleWatch::chosenOnceWhenNeeded()
{
    QList<IdleSourceKind> opened;
    LinuxUserIdleWatch watch({{}, "wayland-0", "wayland", ":0"}, [&opened](IdleSourceKind kind) {
        opened.append(kind);
        // Turning Mutter down sends the watch on to its second candidate.
        return kind == IdleSourceKind::Wayland ? std::make_unique<FakeIdleSource>() : nullptr;
    });
    // A copy that never runs on the user's absence connects to nothing.
    QVERIFY(opened.isEmpty());
    // An empty reason means a source is there. This question is what first makes the watch open
    // one.
    QCOMPARE(watch.unavailableReason(), QString());
    QCOMPARE(opened, (QList<IdleSourceKind>{IdleSourceKind::Mutter, IdleSourceKind::Wayland}));
    QCOMPARE(watch.start(Away(20)), QString());
    watch.stop();
    QCOMPARE(watch.start(Away(20)), QString());
    QCOMPARE(opened.size(), 2);
}

void TestUserIdleWatch::noSource_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("none opens") << false;
    QTest::newRow("the one that opens cannot start") << true;
}

// Two ways to have no source, told at different times. If nothing opens, the reason is known
// before a start; if the source opens and then fails to start, unavailableReason is still empty
// and start is the first to tell. Either way the watch must not count as watching.
void TestUserIdleWatch::noSource()
{
    QFETCH(bool, opens);
    // The return type is written out because the two returns have different types, a unique_ptr
    // and nullptr.
    LinuxUserIdleWatch watch({{}, {}, "x11", ":0"}, [opens](IdleSourceKind kind) -> std::unique_ptr<IdleSource> {
        if (opens && kind == IdleSourceKind::X11)
            return std::make_unique<FakeIdleSource>(false);
        return nullptr;
    });
    QCOMPARE(watch.unavailableReason(), opens ? QString() : NoIdleSourceText());
    QCOMPARE(watch.start(Away(5)), NoIdleSourceText());
    QVERIFY(!watch.isWatching());
}

// Input before any absence, a repeated idle, a return and a second absence, one after the other:
// two absences must give exactly two met and one lost.
void TestUserIdleWatch::metAndLostInOrder()
{
    FakeIdleSource *source = nullptr;
    LinuxUserIdleWatch watch({{}, {}, "x11", ":0"}, [&source](IdleSourceKind kind) -> std::unique_ptr<IdleSource> {
        if (kind != IdleSourceKind::X11)
            return nullptr;
        auto made = std::make_unique<FakeIdleSource>();
        // Only a view: the watch owns the source. The pointer is used again after stop(), so the
        // test relies on the watch keeping the source alive until it is destroyed itself.
        source = made.get();
        return made;
    });
    QSignalSpy met(&watch, &ConditionWatch::met);
    QSignalSpy lost(&watch, &ConditionWatch::lost);
    QCOMPARE(watch.start(Away(20)), QString());
    QVERIFY(watch.isWatching());
    QCOMPARE(source->startedWith, 20 * 60 * 1000);
    QCOMPARE(watch.progressText(), QStringLiteral("等待无人操作 20 分钟"));

    // Input before the absence is no loss; each crossing is one met, each return one lost.
    source->tellActive();
    QCOMPARE(lost.size(), 0);
    source->tellIdle();
    source->tellIdle();
    // Two idle signals in a row, yet one met, since the condition was already met at the second.
    QCOMPARE(met.size(), 1);
    source->tellActive();
    QCOMPARE(lost.size(), 1);
    source->tellIdle();
    // After a loss the next absence counts afresh.
    QCOMPARE(met.size(), 2);

    // Stopped: the source stops, and what it still says reaches no run.
    watch.stop();
    QVERIFY(!watch.isWatching());
    QCOMPARE(source->stops, 1);
    source->tellActive();
    source->tellIdle();
    // Both counts stand where they were before the stop, though the fake has just emitted both
    // signals.
    QCOMPARE(met.size(), 2);
    QCOMPARE(lost.size(), 1);
}

QTEST_GUILESS_MAIN(TestUserIdleWatch)
#include "tst_useridlewatch.moc"
