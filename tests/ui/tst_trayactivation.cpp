// Which gesture on the tray icon shows the window, by the kind of icon Qt made.
#include "TrayActivation.h"

#include <QTest>

using namespace veltrano;

using Kind = TrayHostWatch::Kind;
// QTest keeps column values by Qt meta-type, so both types are declared before the addColumn and
// QFETCH calls that use them.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(TrayResponse)

class TestTrayActivation final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void response_data();
    void response();
};

void TestTrayActivation::response_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<TrayResponse>("response");

    // Values must be streamed in the order of addColumn; the typed parameters turn a swapped pair
    // into a compile error.
    const auto row = [](const char *name, Kind kind, QSystemTrayIcon::ActivationReason reason, TrayResponse response) {
        QTest::newRow(name) << kind << reason << response;
    };
    row("StatusNotifierItem Activate", Kind::StatusNotifierItem, QSystemTrayIcon::Trigger, TrayResponse::ShowWindow);
    row("StatusNotifierItem ContextMenu", Kind::StatusNotifierItem, QSystemTrayIcon::Context, TrayResponse::PopUpMenu);
    row("StatusNotifierItem SecondaryActivate", Kind::StatusNotifierItem, QSystemTrayIcon::MiddleClick,
        TrayResponse::Nothing);
    // The kind decides together with the reason: Trigger shows the window for a StatusNotifierItem
    // but must do nothing for this kind, where DoubleClick does it.
    row("X11 tray double click", Kind::XEmbed, QSystemTrayIcon::DoubleClick, TrayResponse::ShowWindow);
    // The first click of a double click, and the tray's own menu.
    row("X11 tray single click", Kind::XEmbed, QSystemTrayIcon::Trigger, TrayResponse::Nothing);
    row("X11 tray right click", Kind::XEmbed, QSystemTrayIcon::Context, TrayResponse::PopUpMenu);
    row("Windows double click", Kind::Native, QSystemTrayIcon::DoubleClick, TrayResponse::ShowWindow);
    row("Windows single click", Kind::Native, QSystemTrayIcon::Trigger, TrayResponse::Nothing);
    // Trigger is the telling choice here, as it would show the window if None were handled like
    // StatusNotifierItem.
    row("no icon", Kind::None, QSystemTrayIcon::Trigger, TrayResponse::Nothing);
}

void TestTrayActivation::response()
{
    QFETCH(Kind, kind);
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(TrayResponse, response);
    QCOMPARE(ResponseToActivation(kind, reason), response);
}

// Only enum values of QSystemTrayIcon are used and no icon is created, so a QCoreApplication
// without a display is enough.
QTEST_GUILESS_MAIN(TestTrayActivation)
#include "tst_trayactivation.moc"
