// Long runs and churn: many starts and stops, many fired runs, and the longest countdown leave
// the heap, the open files and the timers where the first cycle left them. Run under the
// sanitizer build's leak checker (tests/lsan.supp hides Qt's and fontconfig's caches), a leak
// of ours fails it at exit.
#include "WindowTest.h"

#include "SkinButton.h"
#include "TfMessage1.h"
#include "TfShutDown1.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSemaphore>
#include <QSpinBox>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELTRANO_ASAN 1
#endif
#ifdef VELTRANO_ASAN
// The sanitizer runtime's own count (GCC installs no header for it): malloc's figures are not
// the heap's under the sanitizer.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

constexpr int PowerOffEntry = 2; // "关机" in the action list

struct Usage
{
    qint64 heap = 0; // bytes in use
    qsizetype fds = 0;
    qsizetype timers = 0;
    qsizetype objects = 0;
    qsizetype topLevels = 0;
};

qint64 HeapInUse()
{
#ifdef VELTRANO_ASAN
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<qint64>(mallinfo2().uordblks);
#endif
}

void CountTree(const QObject *object, Usage &usage)
{
    ++usage.objects;
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        usage.timers += dispatcher->registeredTimers(const_cast<QObject *>(object)).size();
    for (const QObject *child : object->children())
        CountTree(child, usage);
}

Usage Measure(const WindowFixture &f)
{
    // Deferred deletes and posted events of the last cycle first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    Usage usage;
    usage.heap = HeapInUse();
    usage.fds = QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    CountTree(f.window.get(), usage);
    CountTree(f.overlay.get(), usage);
    usage.topLevels = QApplication::topLevelWidgets().size();
    return usage;
}

void Report(const char *what, const Usage &first, const Usage &last)
{
    std::printf("%s: heap %lld -> %lld bytes, fds %lld -> %lld, timers %lld -> %lld, objects %lld -> %lld, "
                "top-level windows %lld -> %lld\n",
                what, static_cast<long long>(first.heap), static_cast<long long>(last.heap),
                static_cast<long long>(first.fds), static_cast<long long>(last.fds),
                static_cast<long long>(first.timers), static_cast<long long>(last.timers),
                static_cast<long long>(first.objects), static_cast<long long>(last.objects),
                static_cast<long long>(first.topLevels), static_cast<long long>(last.topLevels));
    std::fflush(stdout);
}

// Qt's raster engine splits large fills and blends over the global thread pool, which starts a
// thread (and with it the eventfd of the thread's event dispatcher) whenever no idle one is back
// in the pool yet, up to maxThreadCount(). How many a paint starts is a matter of timing: on a
// machine with many cores the pool can still grow after the first cycle, most of all under load.
// Start all of them before the first measurement, and let none expire during the cycles.
void StartEveryPoolThread()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // Each task waits until all have started, so none can take a second one. No waitForDone():
    // it would end the threads.
    const int count = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore go;
    QSemaphore finished;
    for (int i = 0; i < count; ++i) {
        pool->start([&] {
            started.release();
            go.acquire();
            finished.release();
        });
    }
    started.acquire(count);
    go.release(count);
    finished.acquire(count);
}

// Growth of the heap that is not ours to explain: Qt's glyph and pixmap caches fill up to
// their limits during the first hundred cycles. A leak of one small object per cycle over a
// thousand cycles passes this; the leak checker at exit catches it.
constexpr qint64 HeapSlackBytes = 256 * 1024;

} // namespace

class TestChurn : public WindowTest
{
    Q_OBJECT

public:
    TestChurn()
        : WindowTest({.now = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 30))})
    {
    }

private Q_SLOTS:
    void initTestCase();
    void startStopCycles();
    void firedRuns();
    void longestCountdownFiresAtItsDeadline();

private:
    void prepareCase() override { f->control<QComboBox>("cbxShutdownItem1")->setCurrentIndex(PowerOffEntry); }
    void setCountdown(int hours, int minutes)
    {
        f->control<QSpinBox>("seMinute1")->setValue(minutes);
        f->control<QSpinBox>("seHour1")->setValue(hours);
    }
    void press() { WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1")); }
    // Between two cycles: the window system's events of the warning shown and hidden are taken
    // in, as the program's event loop does, and the fixture forgets the cycle's warning (its
    // records are the test's, not the program's).
    void settle()
    {
        QCoreApplication::processEvents();
        f->runWarnings.shown.clear();
        f->blockers.answer({});
        f->blockers.asked.clear();
    }
    void compare(const char *what, const Usage &first, const Usage &last)
    {
        Report(what, first, last);
        QCOMPARE(last.fds, first.fds);
        QCOMPARE(last.timers, first.timers);
        QCOMPARE(last.objects, first.objects);
        QCOMPARE(last.topLevels, first.topLevels);
        QVERIFY2(last.heap - first.heap < HeapSlackBytes,
                 qPrintable(u"the heap grew by %1 bytes"_s.arg(last.heap - first.heap)));
    }
};

void TestChurn::initTestCase()
{
    StartEveryPoolThread();
}

void TestChurn::startStopCycles()
{
    setCountdown(0, 1);
    Usage first;
    for (int cycle = 1; cycle <= 1000; ++cycle) {
        press();
        QVERIFY(f->running());
        QCOMPARE(f->stepSeconds(1), 1);
        press();
        QVERIFY(!f->running());
        settle();
        if (cycle == 1)
            first = Measure(*f);
    }
    compare("1000 start/stop cycles", first, Measure(*f));
    QVERIFY(f->actions.performed.isEmpty());
}

void TestChurn::firedRuns()
{
    setCountdown(0, 1);
    Usage first;
    for (int run = 1; run <= 200; ++run) {
        press();
        QVERIFY(f->running());
        QCOMPARE(f->advance(60'000), 60);
        QVERIFY(!f->running());
        settle();
        if (run == 1)
            first = Measure(*f);
    }
    compare("200 fired runs", first, Measure(*f));
    QCOMPARE(f->actions.performed.size(), 200);
}

void TestChurn::longestCountdownFiresAtItsDeadline()
{
    setCountdown(99, 59);
    QCOMPARE(f->control<QLabel>("lblHour1")->text() + f->control<QLabel>("lblMinute1")->text(), u"9959"_s);
    press();
    QVERIFY(f->running());
    // Days pass in one step (the machine asleep, or simply a long wait): the first wake after
    // them shows the second left, and nothing fires a millisecond early.
    const qint64 deadlineMs = (99 * 3600 + 59 * 60) * 1000LL;
    f->clock.advanceMs(deadlineMs - 1);
    QCOMPARE(f->fireDue(), 1);
    QVERIFY(f->running());
    QCOMPARE(f->control<QLabel>("lblSecond1")->text(), u"01"_s);
    QVERIFY(f->actions.performed.isEmpty());
    QCOMPARE(f->advance(1), 1);
    QVERIFY(!f->running());
    QCOMPARE(f->actions.performed, QList<ActionKind>{ActionKind::PowerOff});
    QCOMPARE(f->advance(10'000), 0);
    QCOMPARE(f->actions.performed.size(), 1);
}

QTEST_MAIN(TestChurn)
#include "tst_churn.moc"
