/*
 * Adapts the Run key registration to AutoStartStore: calls go straight to m_registration, paths
 * change separators on the way in and out, and Win32 results become outcomes with the user's text.
 */
#include "Win32AutoStartStore.h"

#include "Win32Reason.h"

#include <QDir>

namespace veltrano {
namespace {

// An empty Outcome means success, so the system's message is turned into text for a failure alone.
AutoStartStore::Outcome OutcomeOf(const win32::Win32Result &result)
{
    if (result.ok)
        return {};
    return {false, Win32Reason(result)};
}

} // namespace

Win32AutoStartStore::Win32AutoStartStore()
    : Win32AutoStartStore(win32::RealWin32Api())
{
}

Win32AutoStartStore::Win32AutoStartStore(const win32::Win32Api &api)
    : m_registration(api)
{
}

bool Win32AutoStartStore::exists() const
{
    return m_registration.exists();
}

QString Win32AutoStartStore::registeredExecutable() const
{
    return QDir::fromNativeSeparators(QString::fromStdWString(m_registration.registeredExecutable()));
}

AutoStartStore::Outcome Win32AutoStartStore::write(const QString &executablePath)
{
    return OutcomeOf(m_registration.write(QDir::toNativeSeparators(executablePath).toStdWString()));
}

AutoStartStore::Outcome Win32AutoStartStore::remove()
{
    return OutcomeOf(m_registration.remove());
}

} // namespace veltrano
