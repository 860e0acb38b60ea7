// The tray icon on a StatusNotifierItem host: a python-dbusmock stand-in for
// org.kde.StatusNotifierWatcher on the private session bus, on an X display without any X11
// tray. The watcher comes only after the window, as a panel started after the program would,
// later goes away and comes back. Everything a host does is done over D-Bus: Activate,
// ContextMenu, the menu's Event "clicked", reading ToolTip.
#include "BusCallers.h"
#include "DBusMock.h"
#include "LinuxTrayHostWatch.h"
#include "RunModel.h"
#include "SkinButton.h"
#include "TestSupport.h"
#include "TfShutDown1.h"
#include "TrayIcon.h"
#include "TryMacros.h"
#include "WindowTest.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

const QString WatcherInterface = u"org.kde.StatusNotifierWatcher"_s;
const QString ItemInterface = u"org.kde.StatusNotifierItem"_s;

// Starts the mock and dresses it up as a watcher with a host. A mock that fails to start is
// returned as it is, without the set-up calls, so a caller must check isReady() first and can
// still report error().
std::unique_ptr<DBusMock> StartWatcher()
{
    auto watcher =
        DBusMock::startObject(DBusMock::Bus::Session, WatcherInterface, u"/StatusNotifierWatcher"_s, WatcherInterface);
    if (!watcher->isReady())
        return watcher;
    // A host is declared present from the outset. The list of registered items starts empty and
    // nothing here fills it in; registrations are read from the mock's call log instead.
    watcher->callMock(u"AddProperties"_s,
                      {WatcherInterface,
                       QVariantMap{{u"IsStatusNotifierHostRegistered"_s, true},
                                   {u"ProtocolVersion"_s, 0},
                                   {u"RegisteredStatusNotifierItems"_s, QStringList()}}});
    // Both methods take one string and have no body or result. The recorded call is all the tests
    // need, and RegisteredItem() picks the item's name out of it.
    watcher->addMethod(WatcherInterface, u"RegisterStatusNotifierItem"_s, u"s"_s, {}, {});
    watcher->addMethod(WatcherInterface, u"RegisterStatusNotifierHost"_s, u"s"_s, {}, {});
    // As a panel's watcher does once its host is up.
    watcher->callMock(u"EmitSignal"_s,
                      {WatcherInterface, u"StatusNotifierHostRegistered"_s, QString(), QVariantList()});
    return watcher;
}

// The bus name the item was registered under with this watcher, once it is.
QString RegisteredItem(const DBusMock &watcher)
{
    // The first registration in this watcher's log wins. With none yet the result is an empty
    // string, which lets callers poll until the item has registered.
    for (const MockCall &call : watcher.calls()) {
        if (call.method == u"RegisterStatusNotifierItem")
            return call.arguments.value(0).toString();
    }
    return {};
}

// A call to an object of this same process: waited for with the event loop running, as the
// object answers from it.
QDBusMessage CallItem(const QString &service, const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // A blocking call would stall the very thread that has to produce the answer. The bus timeout
    // of 5 s is shorter than the 6 s wait below, so a call left unanswered normally ends as an
    // error reply and not as an unfinished call.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5'000);
    // The default message returned here has the type InvalidMessage, so a caller's comparison with
    // ReplyMessage fails instead of reading a missing reply.
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6'000))
        return {};
    return pending.reply();
}

struct MenuEntry
{
    int id = 0;
    QString label;
};

// Flattens one node of the dbusmenu layout, a structure of id, property map and array of children,
// and recurses into each child. The reads must follow that order, because QDBusArgument is
// consumed as a stream.
void ReadLayout(const QDBusArgument &layout, QList<MenuEntry> &entries)
{
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        // Children arrive wrapped in variants, so each must be unwrapped to its own QDBusArgument
        // before it can be read as a node.
        QDBusVariant child;
        layout >> child;
        ReadLayout(child.variant().value<QDBusArgument>(), entries);
    }
    layout.endArray();
    layout.endStructure();
    // A node is added after its children: a root 0 with entries 1 and 2 gives 1, 2, 0. The root is
    // therefore counted too, which is why a menu with two entries is expected to have size 3 in
    // watcherGoneAndBack().
    entries << MenuEntry{id, properties.value(u"label"_s).toString()};
}

// Everything written to standard error while it lives.
class StderrCapture
{
public:
    // Redirects the file descriptor itself, so output that bypasses Qt is caught as well. The
    // flush comes first so that text buffered earlier still goes to the real standard error.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    // A failing QVERIFY returns from the test function early; restoring here keeps the redirection
    // from outliving that case.
    ~StderrCapture() { restore(); }
    // Ends the capture as well as reading it: whatever is written after the first call goes to the
    // real standard error again.
    QString text()
    {
        restore();
        // The redirected descriptor shares its file offset with m_file, so after the writes the
        // position is at the end and must be moved back before reading.
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        // A negative m_saved means there is nothing to put back. This makes a second call
        // harmless, as when the destructor runs after text().
        if (m_saved < 0)
            return;
        // Text still buffered must be flushed before the descriptor is switched back, or it would
        // miss the file and appear on the real standard error.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

// Qt Test runs the slots in the order they are declared, and the cases build on each other:
// registersWhenAWatcherComesLater() fills in m_item, which the later ones require, and
// watcherGoneAndBack() replaces it. The case that quits the application has to stay last.
class TestTrayStatusNotifier : public WindowTest
{
    Q_OBJECT

public:
    // One window for the whole suite: its cases follow one tray host through its life.
    TestTrayStatusNotifier()
        : WindowTest({.open = false})
    {
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void registersWhenAWatcherComesLater();
    void activateShowsTheHiddenWindow();
    void contextRequestPopsUpTheMenu();
    void menuShowEntry();
    void toolTipCarriesTheRemainingTime();
    void menuRunAndAlarmEntries();
    void watcherGoneAndBack();
    void menuQuitEntryEndsARunWithoutItsAction();

private:
    bool hideByMinimise();
    QList<MenuEntry> menuEntries();
    QStringList menuLabels();
    QDBusMessage clickEntry(const QString &label);

    // The window's services hold a plain pointer to this object, so it has to outlive the window.
    std::unique_ptr<LinuxTrayHostWatch> m_hosts;
    std::unique_ptr<DBusMock> m_watcher;
    // Bus name of the tray item, taken from the current watcher's log; the D-Bus calls to the item
    // and its menu are addressed to it.
    QString m_item;
};

void TestTrayStatusNotifier::initTestCase()
{
    RequirePrivateBuses();
    // The suite starts from the state without a tray. A watcher already on the bus would make the
    // checks below and the later registration meaningless.
    QVERIFY2(!NameHasOwner(DBusMock::Bus::Session, WatcherInterface), "run without a tray host");
    m_hosts = std::make_unique<LinuxTrayHostWatch>();
    QCOMPARE(m_hosts->present(), TrayHostWatch::Kind::None);
    test::WriteUserLogToStderr();
    // Capturing starts before the window is created so that a message written during its
    // construction is not missed.
    StderrCapture stderrText;
    f = std::make_unique<WindowFixture>(WindowServices{.trayHosts = m_hosts.get()});
    QVERIFY(f->showWindow());
    // The look-up answers without holding the window up.
    TRY_VERIFY(m_hosts->answered());
    QVERIFY(!f->window->trayIcon()->isAvailable());
    QVERIFY(stderrText.text().contains(u"no system tray is available now"_s));
}

void TestTrayStatusNotifier::cleanupTestCase()
{
    // The window goes first because it uses m_hosts. Left to the destructors the order would be
    // the reverse, as members of this class are destroyed before those of its base.
    f.reset();
    m_hosts.reset();
    m_watcher.reset();
}

// True only if the window is hidden and no notice was raised. Without a tray, minimising leaves
// the window visible and raises one notice, so watcherGoneAndBack() clicks the button directly for
// that part.
bool TestTrayStatusNotifier::hideByMinimise()
{
    WindowFixture::click(f->control<SkinButton>("rbtnMinimize1"));
    return !f->window->isVisible() && f->notices.take().isEmpty();
}

void TestTrayStatusNotifier::registersWhenAWatcherComesLater()
{
    m_watcher = StartWatcher();
    QVERIFY2(m_watcher->isReady(), qPrintable(m_watcher->error()));
    // The assignment is repeated on each poll, so m_item ends up holding the name that made the
    // condition true.
    TRY_VERIFY_WITH_TIMEOUT(!(m_item = RegisteredItem(*m_watcher)).isEmpty(), 10'000);
    QCOMPARE(f->window->trayIcon()->kind(), TrayHostWatch::Kind::StatusNotifierItem);
    QVERIFY(f->window->trayIcon()->isAvailable());

    // The item carries the program's frame, its hint and a menu of its own.
    const QDBusMessage menu = CallItem(m_item, u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                       {ItemInterface, u"Menu"_s});
    QCOMPARE(menu.type(), QDBusMessage::ReplyMessage);
    const QString menuPath = menu.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    // By convention /NO_DBUSMENU is the path an item gives when it has no menu to offer, so a
    // non-empty path alone would not be enough.
    QVERIFY2(!menuPath.isEmpty() && menuPath != u"/NO_DBUSMENU", qPrintable(menuPath));
}

void TestTrayStatusNotifier::activateShowsTheHiddenWindow()
{
    QVERIFY(!m_item.isEmpty());
    QVERIFY(hideByMinimise());
    const QDBusMessage reply = CallItem(m_item, u"/StatusNotifierItem"_s, ItemInterface, u"Activate"_s, {10, 790});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    TRY_VERIFY(f->window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(f->window.get()));

    // A middle click is not the primary activation: nothing happens.
    QVERIFY(hideByMinimise());
    CallItem(m_item, u"/StatusNotifierItem"_s, ItemInterface, u"SecondaryActivate"_s, {10, 790});
    // That nothing happens cannot be polled for; the pause gives a wrong reaction time to show
    // itself.
    QTest::qWait(200);
    QVERIFY(!f->window->isVisible());
    f->window->show();
}

void TestTrayStatusNotifier::contextRequestPopsUpTheMenu()
{
    QVERIFY(!m_item.isEmpty());
    // A popped-up QMenu is a top-level widget of its own, so it is found without access to the
    // tray icon's internals. The result is null while no menu is visible.
    const auto shownMenu = [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(top); menu && menu->isVisible())
                return menu;
        }
        return static_cast<QMenu *>(nullptr);
    };
    QVERIFY(!shownMenu());
    CallItem(m_item, u"/StatusNotifierItem"_s, ItemInterface, u"ContextMenu"_s, {10, 790});
    TRY_VERIFY(shownMenu());
    QStringList texts;
    for (const QAction *action : shownMenu()->actions())
        texts << action->text();
    QCOMPARE(texts, QStringList({u"显示主窗体"_s, u"退出"_s}));
    shownMenu()->hide();
}

QList<MenuEntry> TestTrayStatusNotifier::menuEntries()
{
    // Parent 0 is the root, depth -1 asks for all levels, and only the label property is
    // requested. The reply holds a revision number first and the layout second, hence value(1)
    // below.
    const QDBusMessage reply =
        CallItem(m_item, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"GetLayout"_s, {0, -1, QStringList{u"label"_s}});
    QList<MenuEntry> entries;
    // A failed call yields an empty list, so a polling comparison of the labels simply tries
    // again.
    if (reply.type() == QDBusMessage::ReplyMessage)
        ReadLayout(reply.arguments().value(1).value<QDBusArgument>(), entries);
    return entries;
}

QDBusMessage TestTrayStatusNotifier::clickEntry(const QString &label)
{
    // The id is looked up afresh for each click, since the menu's entries change with the run and
    // the alarm. A label that is not found gives an invalid message, which callers notice when
    // they check for ReplyMessage.
    for (const MenuEntry &entry : menuEntries()) {
        if (entry.label == label) {
            return CallItem(m_item, u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"Event"_s,
                            {entry.id, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u});
        }
    }
    return {};
}

QStringList TestTrayStatusNotifier::menuLabels()
{
    QStringList labels;
    for (const MenuEntry &entry : menuEntries()) {
        // Drops the root and any other node without a label; the remaining entries keep their
        // order in the menu.
        if (!entry.label.isEmpty())
            labels << entry.label;
    }
    return labels;
}

void TestTrayStatusNotifier::menuShowEntry()
{
    QVERIFY(!m_item.isEmpty());
    QCOMPARE(menuLabels(), QStringList({u"显示主窗体"_s, u"退出"_s}));

    QVERIFY(hideByMinimise());
    QCOMPARE(clickEntry(u"显示主窗体"_s).type(), QDBusMessage::ReplyMessage);
    TRY_VERIFY(f->window->isVisible());
}

void TestTrayStatusNotifier::toolTipCarriesTheRemainingTime()
{
    QVERIFY(!m_item.isEmpty());
    const auto toolTip = [this]() -> QString {
        const QDBusMessage reply = CallItem(m_item, u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s,
                                            u"Get"_s, {ItemInterface, u"ToolTip"_s});
        return ToolTipText(reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>());
    };
    WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
    QVERIFY(f->running());
    f->stepSeconds(1);
    const QString hint = f->window->trayIcon()->hint();
    QVERIFY2(hint.contains(u"剩余 "_s), qPrintable(hint));
    // Everything from the marker to the end of the hint, so that the tooltip is compared on the
    // part that changes with time.
    const QString remaining = hint.mid(hint.indexOf(u"剩余 "_s));
    TRY_VERIFY2(toolTip().contains(remaining), qPrintable(toolTip() + u" / "_s + remaining));
    f->stepSeconds(1);
    const QString later = f->window->trayIcon()->hint().mid(hint.indexOf(u"剩余 "_s));
    // Without this difference the next check could be met by the tooltip of the previous second.
    QVERIFY(later != remaining);
    TRY_VERIFY2(toolTip().contains(later), qPrintable(toolTip() + u" / "_s + later));
    WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
    QVERIFY(!f->running());
}

void TestTrayStatusNotifier::menuRunAndAlarmEntries()
{
    QVERIFY(!m_item.isEmpty());
    RunModel &run = f->window->run();
    const QStringList always{u"显示主窗体"_s, u"退出"_s};
    WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
    QVERIFY(f->running());
    TRY_COMPARE(menuLabels(), QStringList({u"推迟10分钟"_s, u"取消"_s}) + always);
    // Taken before the click because postponing adds to what is left: 10 minutes are 600 seconds,
    // and no second is stepped in between.
    const qint64 left = run.status().secondsLeft;
    QCOMPARE(clickEntry(u"推迟10分钟"_s).type(), QDBusMessage::ReplyMessage);
    TRY_COMPARE(run.status().secondsLeft, left + 600);
    QCOMPARE(clickEntry(u"取消"_s).type(), QDBusMessage::ReplyMessage);
    TRY_VERIFY(!f->running());
    TRY_COMPARE(menuLabels(), always);
    QVERIFY(f->actions.performed.isEmpty());

    // The alarm is started on the model directly, with no run behind it; its two entries take the
    // place of the run's pair ahead of the permanent ones.
    run.startAlarm();
    TRY_COMPARE(menuLabels(), QStringList({u"10分钟后再响"_s, u"停止闹铃"_s}) + always);
    QCOMPARE(clickEntry(u"10分钟后再响"_s).type(), QDBusMessage::ReplyMessage);
    TRY_VERIFY(run.isAlarmSnoozed());
    QVERIFY(!run.isAlarmRinging());
    QCOMPARE(run.status().snoozeSecondsLeft, 600);
    TRY_COMPARE(menuLabels(), always);
    // Ends the snooze so that the alarm can ring afresh and the stop entry can be tried as well.
    QVERIFY(run.cancel());
    run.startAlarm();
    TRY_COMPARE(menuLabels(), QStringList({u"10分钟后再响"_s, u"停止闹铃"_s}) + always);
    QCOMPARE(clickEntry(u"停止闹铃"_s).type(), QDBusMessage::ReplyMessage);
    TRY_VERIFY(!run.isAlarmRinging());
    QVERIFY(!run.isAlarmSnoozed());
    TRY_COMPARE(menuLabels(), always);
}

void TestTrayStatusNotifier::watcherGoneAndBack()
{
    QVERIFY(!m_item.isEmpty());
    TrayIcon *tray = f->window->trayIcon();
    {
        StderrCapture stderrText;
        m_watcher->stop();
        TRY_VERIFY(!tray->isAvailable());
        // Leaves time for a repeated message to arrive, as exactly one line from the program is
        // expected. Filtering by its prefix ignores what other libraries print.
        QTest::qWait(200);
        const QStringList lines = stderrText.text().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.filter(u"veltrano:"_s).size(), 1);
        QVERIFY2(lines.filter(u"veltrano:"_s).first().contains(u"tray has gone"_s), qPrintable(lines.join(u'\n')));
    }
    // Nothing to hide into now.
    WindowFixture::click(f->control<SkinButton>("rbtnMinimize1"));
    QCOMPARE(f->notices.take().size(), 1);
    QVERIFY(f->window->isVisible());

    m_watcher = StartWatcher();
    QVERIFY2(m_watcher->isReady(), qPrintable(m_watcher->error()));
    // The old name is overwritten at the first poll, with an empty string if need be, so only a
    // registration with the new watcher ends the wait.
    TRY_VERIFY_WITH_TIMEOUT(!(m_item = RegisteredItem(*m_watcher)).isEmpty(), 10'000);
    TRY_VERIFY(tray->isAvailable());
    QVERIFY(hideByMinimise());
    CallItem(m_item, u"/StatusNotifierItem"_s, ItemInterface, u"Activate"_s, {0, 0});
    TRY_VERIFY(f->window->isVisible());
    // The menu came back with the item.
    QCOMPARE(menuEntries().size(), 3);
}

void TestTrayStatusNotifier::menuQuitEntryEndsARunWithoutItsAction()
{
    QVERIFY(!m_item.isEmpty());
    WindowFixture::click(f->control<SkinButton>("rbtnStartOrStop1"));
    QVERIFY(f->running());
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    // The click is made from inside the event loop, and its reply is not looked at. The exit code
    // 0 and the single aboutToQuit signal show that the entry worked.
    QCOMPARE(WindowFixture::execUntilQuit([this] { clickEntry(u"退出"_s); }), 0);
    QCOMPARE(aboutToQuit.count(), 1);
    QVERIFY(f->actions.performed.isEmpty());
}

QTEST_MAIN(TestTrayStatusNotifier)
#include "tst_tray_statusnotifier.moc"
