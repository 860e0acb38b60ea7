// The program's own StatusNotifierItem and its menu on a private session bus, called as a host
// calls them: from a connection of their own in this process, and, for the uid check, by gdbus
// run as the user nobody (the test bus lets every user in).
#include "BusCallers.h"
#include "DBusStatusNotifierItem.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

namespace {

// The addresses a host needs to reach the item: two object paths on one service, each with its own
// interface. Properties is the standard D-Bus interface through which both are read.
const QString ItemPath = u"/StatusNotifierItem"_s;
const QString MenuPath = u"/MenuBar"_s;
const QString ItemInterface = u"org.kde.StatusNotifierItem"_s;
const QString MenuInterface = u"com.canonical.dbusmenu"_s;
const QString Properties = u"org.freedesktop.DBus.Properties"_s;

// The ids leave a gap between 2 and 5, so a position in the menu cannot pass for an id.
// otherUserRefused_data names the last entry as the text 6, and menuLayoutAndClicks counts on 99
// being unused, so these values change together.
const QList<TrayMenuEntry> Entries{{1, u"推迟10分钟"_s}, {2, u"取消"_s}, {5, u"显示主窗体"_s}, {6, u"退出"_s}};

// Flattens one menu node, a structure of id, properties and an array of children, into the order
// of Entries. The children are gathered first and the node is then put in front of them, so a
// parent comes before what it holds. A root 0 with the children 1, 2, 5 and 6 gives those four
// entries and nothing for the root.
QList<TrayMenuEntry> Layout(const QDBusArgument &layout)
{
    QList<TrayMenuEntry> entries;
    int id = 0;
    QVariantMap properties;
    // Reading moves a cursor through the argument, so the begin and end calls must pair up and
    // follow the wire order; a field left out would shift what is read after it.
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        // A child comes wrapped in a variant. Qt keeps a structure it has no type for as a
        // QDBusArgument, which the recursion can go on reading.
        entries += Layout(child.variant().value<QDBusArgument>());
    }
    layout.endArray();
    layout.endStructure();
    // The menu protocol gives the root the id 0; it holds the entries and is none itself.
    if (id != 0)
        entries.prepend({id, properties.value(u"label"_s).toString()});
    return entries;
}

// The arguments follow the method name in GVariant's text form, the one gdbus parses: a bare 0 is
// a signed integer, uint32 0 an unsigned one, and angle brackets make a variant. The method is
// given with its interface in front, joined by a dot.
ProcessResult gdbusAsNobody(const QString &service, const QString &path, const QString &method,
                            const QStringList &arguments)
{
    return RunServed(QStringList{u"gdbus"_s, u"call"_s, u"--session"_s, u"--dest"_s, service, u"--object-path"_s, path,
                                 u"--method"_s, method}
                         + arguments,
                     true);
}

// QDBusConnection::connect takes a receiver object and a SLOT string, not a lambda, hence this
// small class. The slot has no parameters, so it fits the signal whatever that carries.
class SignalCount : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public Q_SLOTS:
    void count_() { ++count; }
};

// A panel's watcher: it counts the registrations and can drop an item, as GNOME's extension
// drops one whose first look-up failed.
class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")

public:
    // One element per call, repeats kept: the tests compare the whole list, so its length tells
    // how often the item has registered.
    QStringList registered;

    // Only announces the drop and leaves registered as it is. The test passes the connection that
    // also owns the watcher's name, so the signal comes from the name's owner. The item is sent as
    // given, with or without an object path behind the service name.
    void drop(QDBusConnection &bus, const QString &item)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            u"/StatusNotifierWatcher"_s, u"org.kde.StatusNotifierWatcher"_s, u"StatusNotifierItemUnregistered"_s);
        signal << item;
        bus.send(signal);
    }

public Q_SLOTS:
    // Q_SCRIPTABLE is what ExportScriptableSlots looks for; without it the slot would not be on
    // the bus and registered would stay empty.
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service) { registered << service; }
};

} // namespace

// Qt Test runs the slots in the order they are declared, here all on the one item made in
// initTestCase. A test that withdraws the item therefore has to offer it again, and since its
// service name changes with that, tests read serviceName() afresh instead of keeping a name from
// earlier.
class TestStatusNotifierItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void properties();
    void toolTipSignalledOnlyOnChange();
    void gestures();
    void menuLayoutAndClicks_data();
    void menuLayoutAndClicks();
    void withdrawnLeavesTheBus();
    void droppedByTheWatcherRegistersAgain();
    void otherUserRefused_data();
    void otherUserRefused();

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {});

    std::unique_ptr<DBusStatusNotifierItem> m_item;
    // The host's side: a connection of its own.
    QDBusConnection m_host{u"host"_s};
};

void TestStatusNotifierItem::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under with-private-buses.sh");
    // Until now m_host named a connection that did not exist. Under its own name it gets a
    // separate connection with its own unique bus name, so the item is called from outside and not
    // through the connection it is served on.
    m_host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"host"_s);
    QVERIFY(m_host.isConnected());
    m_item = std::make_unique<DBusStatusNotifierItem>();
    // Larger than the sizes the properties test expects, so those have to be scaled from it, and
    // of a single opaque colour, so scaling leaves the pixels as they are.
    QImage frame(64, 64, QImage::Format_ARGB32);
    frame.fill(Qt::blue);
    m_item->setIcon(frame);
    m_item->setToolTip(u"Veltrano-双击显示主窗体"_s);
    m_item->setMenu(Entries);
    // No watcher on this bus: the item is served all the same.
    m_item->offer();
    QVERIFY(m_item->offered());
    QVERIFY(m_item->serviceName().startsWith(u"org.kde.StatusNotifierItem-"_s));
}

// Calls the item from the host's connection and returns its reply or D-Bus error. If nothing comes
// in time the message is empty, of type InvalidMessage, so a comparison of its type fails. The
// item must be on offer, as its current service name is the destination.
QDBusMessage TestStatusNotifierItem::call(const QString &path, const QString &interface, const QString &method,
                                          const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_item->serviceName(), path, interface, method);
    message.setArguments(arguments);
    // A blocking call would hold up the very thread that has to answer it. The D-Bus timeout of 5
    // seconds is shorter than the wait of 6, so an unanswered call ends as an error reply before
    // the wait gives up.
    QDBusPendingCall pending = m_host.asyncCall(message, 5'000);
    // The item answers from this thread's event loop.
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 6'000))
        return {};
    return pending.reply();
}

void TestStatusNotifierItem::properties()
{
    const QDBusMessage all = call(ItemPath, Properties, u"GetAll"_s, {ItemInterface});
    QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
    // The map arrives still marshalled, so it needs qdbus_cast. With an empty reply value(0) is an
    // invalid variant and the map is empty, which the comparisons below then report.
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().value(0));
    QCOMPARE(values.value(u"Status"_s).toString(), u"Active"_s);
    QCOMPARE(values.value(u"ItemIsMenu"_s).toBool(), false);
    QCOMPARE(values.value(u"Menu"_s).value<QDBusObjectPath>().path(), MenuPath);
    QCOMPARE(ToolTipText(values.value(u"ToolTip"_s).value<QDBusArgument>()), u"Veltrano-双击显示主窗体|"_s);
    // Only the small sizes panels draw, each of the frame's colour (ARGB, network order).
    const QDBusArgument pixmaps = values.value(u"IconPixmap"_s).value<QDBusArgument>();
    QList<int> sides;
    pixmaps.beginArray();
    while (!pixmaps.atEnd()) {
        int width = 0, height = 0;
        QByteArray argb;
        pixmaps.beginStructure();
        pixmaps >> width >> height >> argb;
        pixmaps.endStructure();
        // Four bytes a pixel without padding: 16 by 16 gives 1024 bytes.
        QCOMPARE(argb.size(), width * height * 4);
        // Opaque blue with the highest byte first: alpha ff, red 00, green 00, blue ff. In a
        // little-endian machine's own order the same pixel would begin with the blue byte and read
        // ff0000ff too, so the check tells the colour but not the order.
        QCOMPARE(argb.left(4), QByteArray::fromHex("ff0000ff"));
        sides << width;
    }
    pixmaps.endArray();
    // The order counts as well as the sizes, and the 64 pixel frame itself must not be among them.
    QCOMPARE(sides, QList<int>({16, 22, 32}));

    const QDBusMessage version = call(MenuPath, Properties, u"Get"_s, {MenuInterface, u"Version"_s});
    // Get returns its value inside a variant, so it is unwrapped twice: once from the reply's
    // argument and once from the QDBusVariant.
    QCOMPARE(version.arguments().value(0).value<QDBusVariant>().variant().toUInt(), 3u);
    const QDBusMessage introspection = call(ItemPath, u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s);
    QVERIFY(introspection.arguments().value(0).toString().contains(u"<method name=\"Activate\">"_s));
}

void TestStatusNotifierItem::toolTipSignalledOnlyOnChange()
{
    SignalCount newToolTip;
    QVERIFY(
        m_host.connect(m_item->serviceName(), ItemPath, ItemInterface, u"NewToolTip"_s, &newToolTip, SLOT(count_())));
    // A call answered after the item's signals: what was sent before it has come.
    const auto settled = [this] {
        call(ItemPath, Properties, u"Get"_s, {ItemInterface, u"Status"_s});
        // Signals reach the slot through this thread's event loop, so one more pass delivers those
        // that came in along with the reply.
        QCoreApplication::processEvents();
    };
    // The subscription goes out on the same connection as this call, so once the call is answered
    // the bus knows of it and the first change cannot slip past.
    settled();
    m_item->setToolTip(u"Veltrano-双击显示主窗体\n剩余 00:00:09"_s);
    QTRY_COMPARE(newToolTip.count, 1);
    m_item->setToolTip(u"Veltrano-双击显示主窗体\n剩余 00:00:09"_s);
    // Waiting for a count of 1 would succeed at once, before a needless second signal could
    // arrive; the round trip gives such a signal time to show.
    settled();
    QCOMPARE(newToolTip.count, 1);
    m_item->setToolTip(u"Veltrano-双击显示主窗体\n剩余 00:00:08"_s);
    QTRY_COMPARE(newToolTip.count, 2);
    // The slot keeps nothing but the count, so the text is read back as a host would read it after
    // the signal.
    const QDBusMessage tip = call(ItemPath, Properties, u"Get"_s, {ItemInterface, u"ToolTip"_s});
    QCOMPARE(ToolTipText(tip.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>()),
             u"Veltrano-双击显示主窗体\n剩余 00:00:08|"_s);
    m_host.disconnect(m_item->serviceName(), ItemPath, ItemInterface, u"NewToolTip"_s, &newToolTip, SLOT(count_()));
}

void TestStatusNotifierItem::gestures()
{
    QSignalSpy activated(m_item.get(), &StatusNotifierItem::activated);
    QSignalSpy secondary(m_item.get(), &StatusNotifierItem::secondaryActivated);
    QSignalSpy context(m_item.get(), &StatusNotifierItem::contextMenuRequested);
    QCOMPARE(call(ItemPath, ItemInterface, u"Activate"_s, {10, 790}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(activated.size(), 1);
    // The position given by the host has to come through unchanged, since it is where the menu is
    // wanted.
    QCOMPARE(call(ItemPath, ItemInterface, u"ContextMenu"_s, {12, 780}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(context.size(), 1);
    QCOMPARE(context.first().first().toPoint(), QPoint(12, 780));
    QCOMPARE(call(ItemPath, ItemInterface, u"SecondaryActivate"_s, {0, 0}).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(secondary.size(), 1);
    // Still the one from Activate: the secondary gesture must not count as a plain one too.
    QCOMPARE(activated.size(), 1);
}

// One row per entry, so each id is clicked in a run of its own with a fresh spy.
void TestStatusNotifierItem::menuLayoutAndClicks_data()
{
    QTest::addColumn<int>("id");
    for (const TrayMenuEntry &entry : Entries)
        QTest::newRow(qPrintable(entry.label)) << entry.id;
}

void TestStatusNotifierItem::menuLayoutAndClicks()
{
    QFETCH(int, id);
    // Parent 0 is the root, depth -1 the whole tree, and the list names the properties wanted. The
    // reply is a revision number followed by the layout, hence value(1) below.
    const QDBusMessage layout = call(MenuPath, MenuInterface, u"GetLayout"_s, {0, -1, QStringList{u"label"_s}});
    QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Layout(layout.arguments().value(1).value<QDBusArgument>()), Entries);

    QSignalSpy clicked(m_item.get(), &StatusNotifierItem::entryClicked);
    QCOMPARE(call(MenuPath, MenuInterface, u"AboutToShow"_s, {0}).type(), QDBusMessage::ReplyMessage);
    // A hover is no click.
    call(MenuPath, MenuInterface, u"Event"_s, {id, u"hovered"_s, QVariant::fromValue(QDBusVariant(0)), 0u});
    // The last two arguments must have the wire types of the method, a variant and an unsigned
    // integer, so they are a QDBusVariant and 0u; a plain 0 would go out as a signed integer.
    QCOMPARE(
        call(MenuPath, MenuInterface, u"Event"_s, {id, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u}).type(),
        QDBusMessage::ReplyMessage);
    // The hover was answered before the click was sent, so a hover taken for a click would make
    // this 2.
    QTRY_COMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toInt(), id);
    // An entry the menu no longer holds is refused.
    QCOMPARE(
        call(MenuPath, MenuInterface, u"Event"_s, {99, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u}).type(),
        QDBusMessage::ErrorMessage);
}

void TestStatusNotifierItem::withdrawnLeavesTheBus()
{
    const QString name = m_item->serviceName();
    m_item->withdraw();
    // The bus daemon answers this, not the item, so a blocking call on the host's connection is
    // fine here.
    QVERIFY(!m_host.interface()->isServiceRegistered(name).value());
    // Offered again under a new name, which also leaves the item on the bus for the tests that
    // follow.
    m_item->offer();
    QVERIFY(m_item->serviceName() != name);
    QVERIFY(m_host.interface()->isServiceRegistered(m_item->serviceName()).value());
}

// The list grows by one for each drop that is answered: the offer makes 1, the bare name 2, the
// name with its path 3, the loop 4 to 6. The drop after that brings a warning and no registration.
void TestStatusNotifierItem::droppedByTheWatcherRegistersAgain()
{
    Watcher watcher;
    // The object goes up before the name, so a registration sent as soon as the name appears finds
    // its slot.
    QVERIFY(m_host.registerObject(u"/StatusNotifierWatcher"_s, &watcher, QDBusConnection::ExportScriptableSlots));
    QVERIFY(m_host.registerService(u"org.kde.StatusNotifierWatcher"_s));
    // Runs on an early return from a failed check too, so no later test meets this watcher. Being
    // declared after watcher, the guard goes first, while the object still exists.
    const auto cleanup = qScopeGuard([this] {
        m_host.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
        m_host.unregisterObject(u"/StatusNotifierWatcher"_s);
    });
    // A new offer with the watcher already present, so the list starts with a single registration
    // under the current name.
    m_item->withdraw();
    m_item->offer();
    const QString name = m_item->serviceName();
    QTRY_COMPARE(watcher.registered, QStringList{name});

    // Another item dropped: nothing to do.
    watcher.drop(m_host, u"org.kde.StatusNotifierItem-1-1"_s);
    // Dropped while its name is still on the bus: registered again under that name, a few times
    // at most.
    watcher.drop(m_host, name);
    QTRY_COMPARE(watcher.registered, QStringList(2, name));
    // The same item named by service and object path together; it has to be recognised in this
    // form too.
    watcher.drop(m_host, name + u"/StatusNotifierItem"_s);
    QTRY_COMPARE(watcher.registered, QStringList(3, name));
    // Each drop waits for its registration, so the drops are answered one by one and none is lost
    // among the others.
    for (int registrations = 4; registrations <= 6; ++registrations) {
        watcher.drop(m_host, name);
        QTRY_COMPARE(watcher.registered, QStringList(registrations, name));
    }
    const QByteArray given = "the panel's watcher keeps dropping the tray icon " + name.toUtf8();
    // Set before the drop that causes it. Qt Test fails the test if an expected message never
    // comes, so this also checks that the warning is given.
    QTest::ignoreMessage(QtWarningMsg, given.constData());
    watcher.drop(m_host, name);
    // The ordering of a host connection's messages: once this call is answered, the drops before
    // it have reached the item.
    QCOMPARE(call(ItemPath, Properties, u"Get"_s, {ItemInterface, u"Id"_s}).type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    QCOMPARE(watcher.registered, QStringList(6, name));
}

// Harmless reads such as GetAll, Introspect and GetLayout stand beside the calls that act: another
// user is to learn nothing either.
void TestStatusNotifierItem::otherUserRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("Activate") << ItemPath << ItemInterface + u".Activate"_s << QStringList{u"0"_s, u"0"_s};
    QTest::newRow("ContextMenu") << ItemPath << ItemInterface + u".ContextMenu"_s << QStringList{u"0"_s, u"0"_s};
    QTest::newRow("GetAll") << ItemPath << Properties + u".GetAll"_s << QStringList{ItemInterface};
    QTest::newRow("Introspect") << ItemPath << u"org.freedesktop.DBus.Introspectable.Introspect"_s << QStringList{};
    QTest::newRow("menu Event 退出") << MenuPath << MenuInterface + u".Event"_s
                                     << QStringList{u"6"_s, u"'clicked'"_s, u"<0>"_s, u"uint32 0"_s};
    QTest::newRow("menu AboutToShow") << MenuPath << MenuInterface + u".AboutToShow"_s << QStringList{u"0"_s};
    // An empty array has no element type in GVariant text, so it is spelled out as an array of
    // strings.
    QTest::newRow("menu GetLayout") << MenuPath << MenuInterface + u".GetLayout"_s
                                    << QStringList{u"0"_s, u"int32 -1"_s, u"@as []"_s};
}

void TestStatusNotifierItem::otherUserRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, method);
    QFETCH(QStringList, arguments);
    // Only root may start a process under another user's id; elsewhere the rows are skipped and
    // not failed.
    if (::getuid() != 0)
        QSKIP("needs root to run gdbus as nobody");
    QVERIFY(OpenSessionBusToAllUsers());

    QSignalSpy activated(m_item.get(), &StatusNotifierItem::activated);
    QSignalSpy context(m_item.get(), &StatusNotifierItem::contextMenuRequested);
    QSignalSpy clicked(m_item.get(), &StatusNotifierItem::entryClicked);
    const ProcessResult refused = gdbusAsNobody(m_item->serviceName(), path, method, arguments);
    QVERIFY2(refused.status != 0, qPrintable(refused.output));
    // A failing exit status could also come from a mistyped argument or a lost connection; the
    // error name shows that the call was denied.
    QVERIFY2(refused.error.contains(u"AccessDenied"_s), qPrintable(refused.error));
    // The user's own call, after it, is answered: had the refused one been taken, its signal
    // would have come first.
    QCOMPARE(call(ItemPath, Properties, u"Get"_s, {ItemInterface, u"Status"_s}).type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    QVERIFY(activated.isEmpty());
    QVERIFY(context.isEmpty());
    QVERIFY(clicked.isEmpty());
}

// A QCoreApplication is enough, as QImage works without a display.
QTEST_GUILESS_MAIN(TestStatusNotifierItem)
#include "tst_statusnotifieritem.moc"
