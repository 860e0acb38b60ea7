// Which Qt platform the program asks for, from the session's environment, and the note where
// windows cannot be placed.
#include "DisplayPlatform.h"

#include <QTest>

using namespace veltrano;

// Both functions under test get their input as arguments, so the rows can describe any session,
// whatever desktop the test itself runs on.
class TestDisplayPlatform final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data();
    void choice();
    void note_data();
    void note();
};

void TestDisplayPlatform::choice_data()
{
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("x11Display");
    // Empty means that the program asks for nothing and leaves the platform to Qt or to the user's
    // own setting.
    QTest::addColumn<QByteArray>("chosen");

    // Qt tries the platforms of such a list in order: xcb first, wayland if that cannot start.
    const QByteArray xwayland = "xcb;wayland";
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray("x11") << QByteArray(":0")
                                 << QByteArray();
    QTest::newRow("no session type, X11 display")
        << QByteArray() << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray();
    QTest::newRow("Wayland with XWayland")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray(":0") << xwayland;
    // This row and the next give one sign of Wayland each, the display or the session type. Either
    // is enough, provided there is an X11 display too.
    QTest::newRow("Wayland display only, XWayland")
        << QByteArray() << QByteArray("wayland-0") << QByteArray() << QByteArray(":1") << xwayland;
    QTest::newRow("session type only, XWayland")
        << QByteArray() << QByteArray() << QByteArray("wayland") << QByteArray(":0") << xwayland;
    // Without an X11 display xcb would have nothing to connect to, so nothing is chosen.
    QTest::newRow("Wayland without XWayland")
        << QByteArray() << QByteArray("wayland-0") << QByteArray("wayland") << QByteArray() << QByteArray();
    // A platform set by the user wins, even in a session that would otherwise get the list.
    QTest::newRow("user asks for wayland") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("wayland")
                                           << QByteArray(":0") << QByteArray();
    QTest::newRow("user asks for xcb") << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray("wayland")
                                       << QByteArray(":0") << QByteArray();
    QTest::newRow("tty session") << QByteArray() << QByteArray() << QByteArray("tty") << QByteArray() << QByteArray();
}

void TestDisplayPlatform::choice()
{
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, x11Display);
    QFETCH(QByteArray, chosen);

    // The fields are filled by position. All four values are QByteArray, so the compiler would not
    // notice two of them swapped.
    QCOMPARE(ChooseDisplayPlatform({qtPlatform, waylandDisplay, sessionType, x11Display}), chosen);
}

void TestDisplayPlatform::note_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("places");

    QTest::newRow("xcb") << QStringLiteral("xcb") << true;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << true;
    QTest::newRow("windows") << QStringLiteral("windows") << true;
    QTest::newRow("wayland") << QStringLiteral("wayland") << false;
    // Variants of the wayland platform count too, so comparing with "wayland" alone would not do.
    QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << false;
}

void TestDisplayPlatform::note()
{
    QFETCH(QString, platform);
    QFETCH(bool, places);

    QCOMPARE(PlacesOwnWindows(platform), places);
    const QString note = DisplayLimitsNote(platform);
    // The note appears exactly where windows cannot be placed.
    QCOMPARE(note.isEmpty(), places);
    // One line.
    QVERIFY(!note.contains(u'\n'));
}

QTEST_GUILESS_MAIN(TestDisplayPlatform)
#include "tst_displayplatform.moc"
