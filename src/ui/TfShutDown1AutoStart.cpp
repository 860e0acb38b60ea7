// Start at log-on: the check box mirrors the stored registration and changes it at once.
#include "TfShutDown1.h"

#include "AutoStartStore.h"
#include "NoticeBox.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace veltrano {

void TfShutDown1::ReadAutoStartState()
{
    AutoStartStore *store = m_services.autoStart;
    if (!store)
        return;
    const bool registered = store->exists();
    {
        const QSignalBlocker blocker(cbxAStart1);
        cbxAStart1->setChecked(registered);
    }
    // A registration that starts another copy of the program is pointed at this one.
    if (registered && store->registeredExecutable() != m_services.executablePath)
        SetAutoStart(true);
}

void TfShutDown1::SetAutoStart(bool enable)
{
    AutoStartStore *store = m_services.autoStart;
    if (!store)
        return;
    const AutoStartStore::Outcome outcome = enable ? store->write(m_services.executablePath) : store->remove();
    if (outcome.ok)
        return;
    {
        const QSignalBlocker blocker(cbxAStart1);
        cbxAStart1->setChecked(store->exists());
    }
    ShowFailure(
        this, (enable ? QStringLiteral("无法设置开机启动：") : QStringLiteral("无法取消开机启动：")) + outcome.reason);
}

void TfShutDown1::cbxAStart1Click()
{
    SetAutoStart(cbxAStart1->isChecked());
}

} // namespace veltrano
