#pragma once

#include "AutoStartStore.h"

namespace veltrano {

// Start at log-on on freedesktop desktops: the desktop entry VazuDozavere.desktop in the
// user's autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart). An entry
// of that name counts as ours only when it carries our marker key or starts a veltrano
// executable, and as registered only when it is not hidden or switched off.
class XdgAutoStartStore final : public AutoStartStore
{
public:
    // iconName: the icon the desktop's list of start-up programs shows for the entry.
    explicit XdgAutoStartStore(QString iconName);

    bool exists() const override;
    QString registeredExecutable() const override;
    Outcome write(const QString &executablePath) override;
    Outcome remove() override;

    // Where the entry lives, following the environment at the time of the call.
    static QString folderPath();
    static QString entryPath();

private:
    QString m_iconName;
};

} // namespace veltrano
