#include "ActionCatalogue.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace veltrano;

class TestActionCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listTextsInOrder();
    void banners_data();
    void banners();
    void matchAction_data();
    void matchAction();
};

void TestActionCatalogue::listTextsInOrder()
{
    const QStringList expected{u"闹铃"_s, u"重启"_s, u"关机"_s,     u"注销"_s, u"睡眠"_s,
                               u"待机"_s, u"休眠"_s, u"关显示器"_s, u"锁定"_s, u"断开ADSL"_s};
    QCOMPARE(ActionListTexts(), expected);
    QCOMPARE(expected.size(), ActionCount);

    // The list order and the kinds agree both ways.
    for (int i = 0; i < ActionCount; ++i) {
        const auto kind = static_cast<ActionKind>(i);
        QCOMPARE(ActionListText(kind), expected.at(i));
        QCOMPARE(MatchAction(expected.at(i)), std::optional<ActionKind>(kind));
    }
}

void TestActionCatalogue::banners_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("banner");

    // Counting a Chinese character as two columns, the banners are all eight wide: 2+4+2 here, 4*2
    // for 关显示器, 2*2+4 for 断开ADSL.
    QTest::newRow("alarm") << 0 << u"  闹铃  "_s;
    QTest::newRow("restart") << 1 << u"  重启  "_s;
    QTest::newRow("power off") << 2 << u"  关机  "_s;
    QTest::newRow("log off") << 3 << u"  注销  "_s;
    QTest::newRow("sleep") << 4 << u"  睡眠  "_s;
    QTest::newRow("standby") << 5 << u"  待机  "_s;
    QTest::newRow("hibernate") << 6 << u"  休眠  "_s;
    QTest::newRow("monitor off") << 7 << u"关显示器"_s;
    QTest::newRow("lock") << 8 << u"  锁定  "_s;
    QTest::newRow("hang up") << 9 << u"断开ADSL"_s;
    // Both indexes just outside 0 to 9 must give an empty text.
    QTest::newRow("nothing selected") << -1 << QString();
    QTest::newRow("past the end") << 10 << QString();
}

void TestActionCatalogue::banners()
{
    QFETCH(int, index);
    QFETCH(QString, banner);
    QCOMPARE(ActionBannerText(index), banner);
}

void TestActionCatalogue::matchAction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<ActionKind>>("kind");

    // Typed as optionals because a streamed value must have exactly the type of its column.
    const std::optional<ActionKind> none;
    const std::optional<ActionKind> powerOff = ActionKind::PowerOff;
    QTest::newRow("list text") << u"关机"_s << powerOff;
    QTest::newRow("blank before") << u" 关机"_s << powerOff;
    QTest::newRow("tab after") << u"关机\t"_s << powerOff;
    QTest::newRow("line break after") << u"关机\n"_s << powerOff;
    QTest::newRow("banner text") << u"  关机  "_s << powerOff;
    QTest::newRow("banner without blanks") << u"断开ADSL"_s << std::optional<ActionKind>(ActionKind::HangUp);
    QTest::newRow("small letters") << u"断开adsl"_s << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("blanks only") << u"  \t "_s << none;
    QTest::newRow("blank inside") << u"关 机"_s << none;
    // QString::trimmed() would strip U+3000 as well, so it cannot stand in for the trimming
    // expected here.
    QTest::newRow("ideographic space is not trimmed") << u"\u3000关机"_s << none;
}

void TestActionCatalogue::matchAction()
{
    QFETCH(QString, text);
    QFETCH(std::optional<ActionKind>, kind);
    QCOMPARE(MatchAction(text), kind);
}

QTEST_GUILESS_MAIN(TestActionCatalogue)
#include "tst_actioncatalogue.moc"
