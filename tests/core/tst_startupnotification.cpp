/*
 * Checks two text functions for startup notification: one reads the timestamp out of a startup id,
 * the other builds the remove message for an id. Both go straight from input to result, so the
 * tables hold plain pairs and the test needs no application object.
 */
#include "StartupNotification.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;

class TestStartupNotification : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timestamp_data();
    void timestamp();
    void removeMessage_data();
    void removeMessage();
};

void TestStartupNotification::timestamp_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("time"); // -1: none

    QTest::newRow("launcher") << u"xfce4-panel/veltrano/1234-0-host_TIME81234567"_s << qint64(81234567);
    QTest::newRow("largest") << u"x_TIME4294967295"_s << qint64(4294967295);
    // One more than a quint32 can hold. The value is dropped, neither wrapped to 0 nor cut to the
    // largest.
    QTest::newRow("beyond 32 bits") << u"x_TIME4294967296"_s << qint64(-1);
    QTest::newRow("zero is now, not a time") << u"x_TIME0"_s << qint64(-1);
    QTest::newRow("no time") << u"gnome-shell/veltrano/1234-0-host"_s << qint64(-1);
    QTest::newRow("no digits") << u"x_TIME"_s << qint64(-1);
    QTest::newRow("a part after the time") << u"x_TIME777-extra"_s << qint64(777);
    // The search goes for the last _TIME, so the 1 of the first part is ignored.
    QTest::newRow("the last of two") << u"a_TIME1/b_TIME2"_s << qint64(2);
    QTest::newRow("empty") << QString() << qint64(-1);
}

void TestStartupNotification::timestamp()
{
    QFETCH(QString, id);
    QFETCH(qint64, time);
    const std::optional<quint32> read = StartupIdTimestamp(id);
    // A quint32 widened to qint64 is never negative, so -1 can mean no value without clashing with
    // a real timestamp.
    QCOMPARE(read ? qint64(*read) : qint64(-1), time);
}

void TestStartupNotification::removeMessage_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("plain") << u"panel/veltrano/1-0-h_TIME5"_s << "remove: ID=\"panel/veltrano/1-0-h_TIME5\""_ba;
    QTest::newRow("blank") << u"a b"_s << "remove: ID=\"a b\""_ba;
    // Quotes and backslashes each get a backslash in front, so the id cannot end its quoted value
    // early.
    QTest::newRow("quote and backslash") << u"a\"b\\c"_s << "remove: ID=\"a\\\"b\\\\c\""_ba;
    QTest::newRow("beyond ASCII") << u"id-é"_s << "remove: ID=\"id-\xc3\xa9\""_ba;
}

void TestStartupNotification::removeMessage()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, message);
    // The receiver reads up to the NUL that ends the message.
    QCOMPARE(StartupRemoveMessage(id), message + QByteArray(1, '\0'));
}

QTEST_APPLESS_MAIN(TestStartupNotification)
#include "tst_startupnotification.moc"
