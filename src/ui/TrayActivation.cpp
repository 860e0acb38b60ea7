#include "TrayActivation.h"

#include <array>

namespace veltrano {
namespace {

using Kind = TrayHostWatch::Kind;

struct Rule
{
    Kind kind;
    QSystemTrayIcon::ActivationReason reason;
    TrayResponse response;
};

// Every gesture not named here does nothing: a single click on an X11 tray, a
// middle click anywhere. Windows pops the menu up itself.
constexpr std::array Rules{
    Rule{Kind::XEmbed, QSystemTrayIcon::DoubleClick, TrayResponse::ShowWindow},
    Rule{Kind::XEmbed, QSystemTrayIcon::Context, TrayResponse::PopUpMenu},
    Rule{Kind::Native, QSystemTrayIcon::DoubleClick, TrayResponse::ShowWindow},
    Rule{Kind::StatusNotifierItem, QSystemTrayIcon::Trigger, TrayResponse::ShowWindow},
    Rule{Kind::StatusNotifierItem, QSystemTrayIcon::Context, TrayResponse::PopUpMenu},
};

} // namespace

TrayResponse ResponseToActivation(Kind kind, QSystemTrayIcon::ActivationReason reason)
{
    for (const Rule &rule : Rules) {
        if (rule.kind == kind && rule.reason == reason)
            return rule.response;
    }
    return TrayResponse::Nothing;
}

} // namespace veltrano
