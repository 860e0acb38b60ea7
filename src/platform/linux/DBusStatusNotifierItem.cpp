/*
 * Shows a tray icon and its menu to desktop panels over the session bus, speaking the
 * StatusNotifierItem and dbusmenu protocols by hand. The setters store pixmaps, tool tip and menu
 * entries in one virtual object and send a change signal; panels then fetch the new state, which
 * is built from those fields at each query. offer() puts the object on its two paths, takes a bus
 * name and only then tells the panel's watcher, while withdraw() undoes the first two. Clicks
 * travel the other way: handleMessage checks the caller, replies, and the item's Qt signals follow
 * from the event loop.
 */
#include "DBusStatusNotifierItem.h"

#include "StatusNotifierWatcher.h"

#include "CallerUidCheck.h"
#include "DBusCall.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QtEndian>

namespace veltrano {
namespace {

// A watcher that is told only a bus name looks for the item at this path, so it cannot be chosen
// freely. MenuPath can: panels learn it from the item's Menu property.
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
const QString MenuPath = QStringLiteral("/MenuBar");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString AccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
// The extension's race, seen in a quarter of the starts on a loaded machine, can hit again.
constexpr int MaxReregistrations = 5;

// a(iiay): ARGB32 in network byte order.
struct IconPixmap
{
    int width = 0;
    int height = 0;
    // Four bytes a pixel in the order A, R, G, B, row after row without padding: 22 by 22 pixels
    // take 1936 bytes.
    QByteArray argb;
};

// (sa(iiay)ss)
struct ToolTip
{
    QString iconName;
    QList<IconPixmap> pixmaps;
    QString title;
    QString text;
};

// (ia{sv}av): an entry, its properties and its children, each child in a variant.
struct MenuLayout
{
    // 0 is the root that holds the whole menu; real entries need other ids.
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// (ia{sv})
struct MenuProperties
{
    int id = 0;
    QVariantMap properties;
};

// The order of the fields written here is the D-Bus signature of the type, so it has to stay in
// step with operator>> below and with the signature in the introspection text.
QDBusArgument &operator<<(QDBusArgument &out, const IconPixmap &pixmap)
{
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, IconPixmap &pixmap)
{
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

QDBusArgument &operator<<(QDBusArgument &out, const ToolTip &tip)
{
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, ToolTip &tip)
{
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

QDBusArgument &operator<<(QDBusArgument &out, const MenuLayout &layout)
{
    out.beginStructure();
    out << layout.id << layout.properties;
    // A D-Bus signature cannot contain itself, so each child travels inside a variant, which
    // carries its own signature. The element type is named up front, so an entry without children
    // still writes a well-formed empty array.
    out.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuLayout &child : layout.children)
        out << QDBusVariant(QVariant::fromValue(child));
    out.endArray();
    out.endStructure();
    return out;
}

// Never read: the host sends no layouts.
const QDBusArgument &operator>>(const QDBusArgument &in, MenuLayout &)
{
    // Present because qDBusRegisterMetaType needs both operators of a type.
    return in;
}

QDBusArgument &operator<<(QDBusArgument &out, const MenuProperties &entry)
{
    out.beginStructure();
    out << entry.id << entry.properties;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, MenuProperties &entry)
{
    in.beginStructure();
    in >> entry.id >> entry.properties;
    in.endStructure();
    return in;
}

} // namespace
} // namespace veltrano

// The macro specialises a Qt template and so has to stand at global scope; that is why the
// namespaces close above and open again below.
Q_DECLARE_METATYPE(veltrano::IconPixmap)
Q_DECLARE_METATYPE(veltrano::ToolTip)
Q_DECLARE_METATYPE(veltrano::MenuLayout)
Q_DECLARE_METATYPE(veltrano::MenuProperties)

namespace veltrano {
namespace {

void RegisterTypes()
{
    // A static local runs the registration once, however many items are made. QtDBus cannot
    // marshal these types before it, so the item's constructor calls this ahead of any message.
    // Lists sent as such need their own line; a list of MenuLayout has none, because children go
    // out one by one as variants.
    static const bool registered = [] {
        qDBusRegisterMetaType<IconPixmap>();
        qDBusRegisterMetaType<QList<IconPixmap>>();
        qDBusRegisterMetaType<ToolTip>();
        qDBusRegisterMetaType<MenuLayout>();
        qDBusRegisterMetaType<MenuProperties>();
        qDBusRegisterMetaType<QList<MenuProperties>>();
        return true;
    }();
    Q_UNUSED(registered)
}

// The sizes panels draw (16 to 32 px): larger ones would only cost bus traffic on each frame.
QList<IconPixmap> Pixmaps(const QImage &frame)
{
    QList<IconPixmap> pixmaps;
    // An empty list is still a valid IconPixmap value: the panel is told of no picture.
    if (frame.isNull())
        return pixmaps;
    for (const int side : {16, 22, 32}) {
        const QImage image = frame.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32);
        // The size comes from the scaled image, not from side, because the aspect ratio is kept: a
        // frame of 64 by 32 becomes 16 by 8, 22 by 11 and 32 by 16.
        IconPixmap pixmap{image.width(), image.height(), {}};
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<quint32 *>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            // A Format_ARGB32 pixel is one 32-bit number in the machine's own byte order.
            // qToBigEndian fixes the bytes as A, R, G, B on any machine: 0x80FF0000 is stored as
            // 80 FF 00 00.
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        pixmaps << pixmap;
    }
    return pixmaps;
}

// Both objects' introspection: their own interface between these two.
const char *const IntrospectionHead =
    R"xml(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
)xml";
const char *const IntrospectionTail = R"xml(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
)xml";

// Written by hand and checked by nothing: a property's type here has to match what
// itemProperties() puts in its map, and a new method also needs its branch in itemCall().
const char *const ItemIntrospection =
    R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
)xml";

// The counterpart for menuProperties() and menuCall(). Of the signals listed, setMenu() sends
// LayoutUpdated, for a changed label as well as for an added entry.
const char *const MenuIntrospection =
    R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
    <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
  </interface>
)xml";

} // namespace

// Both objects in one: every message to either path comes through handleMessage, where the
// caller is checked first.
class StatusNotifierObject final : public QDBusVirtualObject
{
public:
    explicit StatusNotifierObject(DBusStatusNotifierItem &item)
        : m_item(item)
    {
    }

    // Left empty because handleMessage answers Introspect itself, after the caller check.
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // What the panels see. The item's setters write these fields directly, and each query reads
    // them anew, so a change needs no other step than its signal.
    QList<IconPixmap> pixmaps;
    QString toolTip;
    QList<TrayMenuEntry> entries;
    // Goes up with each changed menu and is returned with every layout, so that a panel can tell
    // whether the layout it holds is older than the one announced by LayoutUpdated.
    uint revision = 1;
    // The animation's few frames come round again every second: each converted once.
    QHash<qint64, QList<IconPixmap>> converted;

private:
    QDBusMessage itemCall(const QDBusMessage &message);
    QDBusMessage menuCall(const QDBusMessage &message);
    QVariantMap itemProperties() const;
    QVariantMap menuProperties() const;
    QVariantMap entryProperties(int id) const;
    MenuLayout layout() const;
    QDBusMessage properties(const QDBusMessage &message, const QString &interface, const QVariantMap &all);

    // The item owns this object, so the reference holds for the object's whole life. It is also
    // the context of the queued calls below.
    DBusStatusNotifierItem &m_item;
};

bool StatusNotifierObject::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // False leaves the message to QtDBus. Every method call gets one reply from here and returns
    // true, even a refused or unknown one, so that no caller is left waiting for its timeout.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    QDBusMessage reply;
    if (!m_item.m_callers->isThisUser(message)) {
        reply = message.createErrorReply(AccessDenied,
                                         QStringLiteral("this Veltrano runs for another user; only "
                                                        "its own user may reach it"));
    } else if (message.interface() == IntrospectableInterface && message.member() == u"Introspect") {
        reply = message.createReply(
            QString(QString::fromUtf8(IntrospectionHead)
                    + QString::fromUtf8(message.path() == ItemPath ? ItemIntrospection : MenuIntrospection)
                    + QString::fromUtf8(IntrospectionTail)));
    } else if (message.path() == ItemPath) {
        reply = message.interface() == PropertiesInterface ? properties(message, ItemInterface, itemProperties())
                                                           : itemCall(message);
    } else {
        // The object is registered under two paths, each as a single node without children, so a
        // message that is not for the item is for the menu.
        reply = message.interface() == PropertiesInterface ? properties(message, MenuInterface, menuProperties())
                                                           : menuCall(message);
    }
    connection.send(reply);
    return true;
}

QDBusMessage StatusNotifierObject::properties(const QDBusMessage &message, const QString &interface,
                                              const QVariantMap &all)
{
    const QList<QVariant> arguments = message.arguments();
    // D-Bus lets a caller leave the interface name empty. A missing argument reads as an empty
    // string too and is treated alike.
    const bool ours = arguments.value(0).toString() == interface || arguments.value(0).toString().isEmpty();
    if (message.member() == u"GetAll")
        return message.createReply(QVariant::fromValue(ours ? all : QVariantMap()));
    if (message.member() == u"Get" && ours) {
        // Get returns a variant by its signature, hence the QDBusVariant around the value; without
        // it the reply would carry the bare type, such as s for Title, and callers would reject
        // it.
        const auto found = all.constFind(arguments.value(1).toString());
        if (found != all.cend())
            return message.createReply(QVariant::fromValue(QDBusVariant(*found)));
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                        QStringLiteral("no such property"));
    }
    if (message.member() == u"Set")
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                        QStringLiteral("the properties are read-only"));
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                    QStringLiteral("no such interface"));
}

QVariantMap StatusNotifierObject::itemProperties() const
{
    // An empty list of the right type: the value must still go out as a(iiay), which an empty
    // QVariant could not give.
    const QVariant noPixmaps = QVariant::fromValue(QList<IconPixmap>());
    // The icon names are empty, so the picture comes from IconPixmap alone. The tool tip's text
    // goes into its title field, with the longer text left empty. Menu needs a QDBusObjectPath,
    // since a plain string would be sent as s where the property is declared as o.
    return {
        {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
        {QStringLiteral("Id"), QStringLiteral("veltrano")},
        {QStringLiteral("Title"), QStringLiteral("Veltrano")},
        {QStringLiteral("Status"), QStringLiteral("Active")},
        {QStringLiteral("WindowId"), 0},
        {QStringLiteral("IconName"), QString()},
        {QStringLiteral("IconPixmap"), QVariant::fromValue(pixmaps)},
        {QStringLiteral("OverlayIconName"), QString()},
        {QStringLiteral("OverlayIconPixmap"), noPixmaps},
        {QStringLiteral("AttentionIconName"), QString()},
        {QStringLiteral("AttentionIconPixmap"), noPixmaps},
        {QStringLiteral("AttentionMovieName"), QString()},
        {QStringLiteral("ToolTip"), QVariant::fromValue(ToolTip{{}, {}, toolTip, {}})},
        {QStringLiteral("ItemIsMenu"), false},
        {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(MenuPath))},
        {QStringLiteral("IconThemePath"), QString()},
    };
}

QDBusMessage StatusNotifierObject::itemCall(const QDBusMessage &message)
{
    const QString &member = message.member();
    const QList<QVariant> arguments = message.arguments();
    // Emitted once the reply has gone: a slot may end the program.
    const auto later = [this](auto emitIt) {
        // Queued, so the signal is emitted only after handleMessage has sent its reply and
        // returned to the event loop. With the item as context, a call still waiting when the item
        // is destroyed is dropped and never touches this object.
        QMetaObject::invokeMethod(&m_item, emitIt, Qt::QueuedConnection);
    };
    if (member == u"Activate") {
        later([this] { Q_EMIT m_item.activated(); });
    } else if (member == u"SecondaryActivate") {
        later([this] { Q_EMIT m_item.secondaryActivated(); });
    } else if (member == u"ContextMenu") {
        // Missing arguments read as 0, so a bare call asks for the menu at 0, 0.
        const QPoint place(arguments.value(0).toInt(), arguments.value(1).toInt());
        later([this, place] { Q_EMIT m_item.contextMenuRequested(place); });
    } else if (member != u"Scroll" && member != u"ProvideXdgActivationToken") {
        // Scroll and ProvideXdgActivationToken do not come here: they get the empty reply below
        // and have no effect, which spares panels that send them an error.
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        QStringLiteral("no method %1 here").arg(member));
    }
    return message.createReply();
}

QVariantMap StatusNotifierObject::menuProperties() const
{
    // Version is written 3u because the property is declared unsigned; a plain 3 would go out as a
    // signed i.
    return {
        {QStringLiteral("Version"), 3u},
        {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
        {QStringLiteral("Status"), QStringLiteral("normal")},
        {QStringLiteral("IconThemePath"), QStringList()},
    };
}

QVariantMap StatusNotifierObject::entryProperties(int id) const
{
    // The root has no label; this property tells the panel that it has children to show.
    if (id == 0)
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    for (const TrayMenuEntry &entry : entries) {
        if (entry.id == id)
            return {{QStringLiteral("label"), entry.label},
                    {QStringLiteral("enabled"), true},
                    {QStringLiteral("visible"), true}};
    }
    // An unknown id gives an empty map, which GetProperty below turns into its error.
    return {};
}

// Builds the menu in two levels, since the entries are a flat list: with the entries 4 and 7 the
// result is root 0 with the children 4 and 7, neither having children of its own.
MenuLayout StatusNotifierObject::layout() const
{
    MenuLayout root{0, entryProperties(0), {}};
    for (const TrayMenuEntry &entry : entries)
        root.children << MenuLayout{entry.id, entryProperties(entry.id), {}};
    return root;
}

QDBusMessage StatusNotifierObject::menuCall(const QDBusMessage &message)
{
    const QString &member = message.member();
    const QList<QVariant> arguments = message.arguments();
    // The root counts as known although it is not in entries: panels ask for its layout and
    // properties like those of any entry.
    const auto known = [this](int id) {
        return id == 0 || std::any_of(entries.cbegin(), entries.cend(), [id](const auto &e) { return e.id == id; });
    };
    if (member == u"GetLayout") {
        const int parent = arguments.value(0).toInt();
        if (!known(parent))
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                            QStringLiteral("no entry %1").arg(parent));
        const MenuLayout whole = layout();
        // Starts as the whole menu and is kept so for parent 0, which no child's id equals. For
        // parent 7 it is replaced by that entry alone. A missing argument reads as 0 and so gets
        // the whole menu.
        MenuLayout asked = whole;
        for (const MenuLayout &child : whole.children) {
            if (child.id == parent)
                asked = child;
        }
        return message.createReply({revision, QVariant::fromValue(asked)});
    }
    if (member == u"GetGroupProperties") {
        QList<MenuProperties> found;
        // Ids that are not in the menu are left out without an error, as a panel may still ask
        // about an older layout: with the entries 4 and 7, a request for 4, 99 and 0 returns the
        // properties of 4 and 0, in that order.
        for (const int id : qdbus_cast<QList<int>>(arguments.value(0))) {
            if (known(id))
                found << MenuProperties{id, entryProperties(id)};
        }
        return message.createReply(QVariant::fromValue(found));
    }
    if (member == u"GetProperty") {
        // An unknown entry and an unknown name both end as an invalid value here, so one check
        // covers the two.
        const QVariant value = entryProperties(arguments.value(0).toInt()).value(arguments.value(1).toString());
        if (!value.isValid())
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                            QStringLiteral("no such property"));
        return message.createReply(QVariant::fromValue(QDBusVariant(value)));
    }
    // Shared by Event and EventGroup. Other events, such as hovered or opened, are accepted
    // without effect, and so is a click on the root. The signal is queued for the same reason as
    // in itemCall: a slot may end the program before the reply is out.
    const auto click = [this](int id, const QString &event) {
        if (event == u"clicked" && id != 0)
            QMetaObject::invokeMethod(
                &m_item, [this, id] { Q_EMIT m_item.entryClicked(id); }, Qt::QueuedConnection);
    };
    if (member == u"Event") {
        const int id = arguments.value(0).toInt();
        if (!known(id))
            return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                            QStringLiteral("no entry %1").arg(id));
        click(id, arguments.value(1).toString());
        return message.createReply();
    }
    if (member == u"EventGroup") {
        // Ids that are not in the menu are collected for the reply, and the other events of the
        // group still take effect: clicks on 4 and 99 with only 4 in the menu emit entryClicked(4)
        // and return 99.
        QList<int> errors;
        const auto events = arguments.value(0).value<QDBusArgument>();
        events.beginArray();
        while (!events.atEnd()) {
            int id = 0;
            QString event;
            QDBusVariant data;
            uint timestamp = 0;
            events.beginStructure();
            // The data and the timestamp are not used, but a structure is read field by field in
            // the order of its signature, so they have to be taken out before endStructure.
            events >> id >> event >> data >> timestamp;
            events.endStructure();
            if (known(id))
                click(id, event);
            else
                errors << id;
        }
        events.endArray();
        return message.createReply(QVariant::fromValue(errors));
    }
    // False means that the panel need not fetch the layout again before showing it: setMenu() has
    // already announced any change through LayoutUpdated.
    if (member == u"AboutToShow")
        return message.createReply(false);
    // The first list holds the menus that need an update, the second the ids in error.
    if (member == u"AboutToShowGroup")
        return message.createReply({QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())});
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                    QStringLiteral("no method %1 here").arg(member));
}

// The object only stores the reference to the item being built here, and nothing can call it
// before offer() puts it on its paths.
DBusStatusNotifierItem::DBusStatusNotifierItem(QDBusConnection bus, QObject *parent)
    : StatusNotifierItem(parent)
    , m_bus(std::move(bus))
    , m_callers(std::make_unique<CallerUidCheck>(m_bus))
    , m_object(std::make_unique<StatusNotifierObject>(*this))
{
    RegisterTypes();
    // Subscribed once for the item's whole life and not for each offer; onItemUnregistered sorts
    // out signals that come while nothing is offered or that concern other programs' items.
    m_bus.connect(WatcherService, WatcherPath, WatcherService, QStringLiteral("StatusNotifierItemUnregistered"), this,
                  SLOT(onItemUnregistered(QString)));
}

DBusStatusNotifierItem::~DBusStatusNotifierItem()
{
    // Runs before the members are destroyed, so the paths leave the bus while m_object still
    // exists.
    withdraw();
}

void DBusStatusNotifierItem::emitSignal(const QString &path, const QString &interface, const QString &name,
                                        const QVariantList &arguments)
{
    // Nobody listens to an item that is not offered. Nothing is lost, because the setters store
    // the new state first and a panel reads all of it after the next offer.
    if (!offered())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    m_bus.send(signal);
}

void DBusStatusNotifierItem::setIcon(const QImage &frame)
{
    // cacheKey stays the same for copies of an image and changes when its pixels are modified.
    // Frames that the caller keeps and passes again are found here; a frame painted anew each time
    // would be scaled each time.
    auto known = m_object->converted.constFind(frame.cacheKey());
    if (known == m_object->converted.cend()) {
        // A new set of frames replaces the old one.
        if (m_object->converted.size() >= 16)
            m_object->converted.clear();
        // insert returns a fresh iterator, needed because the old one is the end and may have been
        // invalidated by clear().
        known = m_object->converted.insert(frame.cacheKey(), Pixmaps(frame));
    }
    // A shared copy of the list, so clearing the cache later leaves the shown icon intact.
    m_object->pixmaps = *known;
    emitSignal(ItemPath, ItemInterface, QStringLiteral("NewIcon"));
}

void DBusStatusNotifierItem::setToolTip(const QString &text)
{
    // Hosts fetch the whole tool tip again on each signal: sent only when it changed.
    if (text == m_object->toolTip)
        return;
    m_object->toolTip = text;
    emitSignal(ItemPath, ItemInterface, QStringLiteral("NewToolTip"));
}

void DBusStatusNotifierItem::setMenu(const QList<TrayMenuEntry> &entries)
{
    // A LayoutUpdated makes panels fetch and rebuild the menu, so an unchanged list must not raise
    // the revision.
    if (entries == m_object->entries)
        return;
    m_object->entries = entries;
    ++m_object->revision;
    // Parent 0 says that the whole menu changed. The first change takes the revision from 1 to 2,
    // so the signal carries 2 and 0.
    emitSignal(MenuPath, MenuInterface, QStringLiteral("LayoutUpdated"), {m_object->revision, 0});
}

// May be called again at any time, for instance for a new watcher, as it withdraws the earlier
// offer first. The order matters: the paths are served before the name is taken and the name is
// taken before the watcher hears of it, so a panel that reacts at once finds the item answering. A
// step that fails undoes the ones before it and leaves the item not offered.
void DBusStatusNotifierItem::offer()
{
    withdraw();
    if (!m_bus.isConnected())
        return;
    if (!m_bus.registerVirtualObject(ItemPath, m_object.get(), QDBusConnection::SingleNode)
        || !m_bus.registerVirtualObject(MenuPath, m_object.get(), QDBusConnection::SingleNode)) {
        qCWarning(lcTray, "could not serve the tray icon on the session bus: %s",
                  qPrintable(m_bus.lastError().message()));
        // MenuPath needs no release: either the item's path failed and the menu's was not tried,
        // or the menu's is the one that failed.
        m_bus.unregisterObject(ItemPath);
        return;
    }
    // A name of its own for each offer: a watcher forgets an item when its name leaves, and
    // takes the next one as new.
    const QString name =
        QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_offers);
    // The counter has moved on even when this fails, so the next offer tries another name. In
    // process 4321 with m_offers at 0, the first offer asks for org.kde.StatusNotifierItem-4321-1
    // and the second for org.kde.StatusNotifierItem-4321-2.
    if (!m_bus.registerService(name)) {
        qCWarning(lcTray, "could not take the bus name %s for the tray icon: %s", qPrintable(name),
                  qPrintable(m_bus.lastError().message()));
        m_bus.unregisterObject(ItemPath);
        m_bus.unregisterObject(MenuPath);
        return;
    }
    // Set only once everything is in place: withdraw() takes a name here as the sign that there
    // are a name and two paths to give back.
    m_name = name;
    // Each offer gets its full number of further registrations, whatever happened to the one
    // before.
    m_reregistrations = 0;
    registerWithWatcher(false);
}

// Tells the watcher the item's bus name and returns at once. The flag changes nothing in the call,
// only how loudly a failure is logged.
void DBusStatusNotifierItem::registerWithWatcher(bool again)
{
    QDBusMessage registration = QDBusMessage::createMethodCall(WatcherService, WatcherPath, WatcherService,
                                                               QStringLiteral("RegisterStatusNotifierItem"));
    registration << m_name;
    // With no watcher running the call fails and is logged, and the bus does not start one.
    registration.setAutoStartService(false);
    // Not waited for: the watcher may be a panel that is busy starting.
    WhenFinished(m_bus.asyncCall(registration), this, [name = m_name, again](const QDBusPendingCall &call) {
        // name is a copy, because m_name may be cleared or replaced before the answer arrives. A
        // refusal is only logged: the item keeps its name and paths.
        if (!call.isError())
            return;
        // A watcher that leaves drops its items first: the second registration may find it gone.
        if (again)
            qCDebug(lcTray, "the panel's watcher did not take the tray icon %s again: %s", qPrintable(name),
                    qPrintable(call.error().message()));
        else
            qCWarning(lcTray, "the panel's watcher refused the tray icon %s: %s", qPrintable(name),
                      qPrintable(call.error().message()));
    });
}

// Acts only on this item's current name. The slash in the comparison matters: for a name ending in
// -4321-1 it accepts the same name followed by /StatusNotifierItem, but not another item ending in
// -4321-12. After withdraw() the name is cleared, so the signal caused by our own leaving starts
// no new registration.
void DBusStatusNotifierItem::onItemUnregistered(const QString &item)
{
    // Watchers name an item by its bus name, some with its path after it.
    if (!offered() || (item != m_name && !item.startsWith(m_name + QLatin1Char('/'))))
        return;
    // The name is still ours, so the watcher dropped a live item: GNOME's extension does when
    // its own look-up of a new item races with the item's first answers, and its icon is gone
    // for good. Registered again under the same name; a watcher that keeps dropping it is let be.
    if (++m_reregistrations > MaxReregistrations) {
        // With a limit of 5, the first five drops each register again and the sixth ends here, as
        // does any later one until the next offer resets the count. The item stays on the bus
        // meanwhile.
        qCWarning(lcTray, "the panel's watcher keeps dropping the tray icon %s", qPrintable(m_name));
        return;
    }
    qCDebug(lcTray, "the panel's watcher dropped the tray icon %s; registering it again", qPrintable(m_name));
    registerWithWatcher(true);
}

// Does nothing when no offer stands, so offer() and the destructor call it without asking. Icon,
// tool tip and menu stay in m_object, ready for the next offer.
void DBusStatusNotifierItem::withdraw()
{
    if (m_name.isEmpty())
        return;
    // The watcher is not called: it sees the name leave the bus and drops the item by itself.
    // m_name is cleared last, since it is needed here.
    m_bus.unregisterService(m_name);
    m_bus.unregisterObject(ItemPath);
    m_bus.unregisterObject(MenuPath);
    m_name.clear();
}

} // namespace veltrano
