/*
 * Keeps one table that ties each action kind to its list text and banner text, and answers lookups
 * by position, by kind and by typed text. Texts handed out for the list come back through the
 * matching function, so both directions read the same rows. Positions and kinds serve equally as
 * indices because the rows stand in enum order.
 */
#include "ActionCatalogue.h"

#include <array>

namespace veltrano {
namespace {

struct CatalogueEntry
{
    ActionKind kind;
    const char16_t *listText;
    const char16_t *bannerText;
};

// Row n must hold the kind with enum value n: ActionListText indexes by the cast kind and never
// looks at the kind field.
constexpr std::array<CatalogueEntry, ActionCount> Catalogue{{
    {ActionKind::Alarm, u"闹铃", u"  闹铃  "},
    {ActionKind::Restart, u"重启", u"  重启  "},
    {ActionKind::PowerOff, u"关机", u"  关机  "},
    {ActionKind::LogOff, u"注销", u"  注销  "},
    {ActionKind::Sleep, u"睡眠", u"  睡眠  "},
    {ActionKind::Standby, u"待机", u"  待机  "},
    {ActionKind::Hibernate, u"休眠", u"  休眠  "},
    {ActionKind::MonitorOff, u"关显示器", u"关显示器"},
    {ActionKind::Lock, u"锁定", u"  锁定  "},
    {ActionKind::HangUp, u"断开ADSL", u"断开ADSL"},
}};

QString trimControlAndBlank(const QString &text)
{
    // For wholly blank text first runs up to last, and the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

} // namespace

QStringList ActionListTexts()
{
    QStringList texts;
    for (const auto &entry : Catalogue)
        texts << QString::fromUtf16(entry.listText);
    return texts;
}

QString ActionBannerText(int index)
{
    if (index < 0 || index >= ActionCount)
        return {};
    return QString::fromUtf16(Catalogue[static_cast<std::size_t>(index)].bannerText);
}

std::optional<ActionKind> MatchAction(const QString &text)
{
    const QString trimmed = trimControlAndBlank(text);
    for (const auto &entry : Catalogue) {
        if (trimmed == QString::fromUtf16(entry.listText))
            return entry.kind;
    }
    return std::nullopt;
}

QString ActionListText(ActionKind kind)
{
    return QString::fromUtf16(Catalogue[static_cast<std::size_t>(kind)].listText);
}

} // namespace veltrano
