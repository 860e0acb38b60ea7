#pragma once

#include "AutoStartStore.h"
#include "RunKeyRegistration.h"

namespace veltrano {

// Start at log-on through the machine-wide Run key of the registry. Paths are taken and
// given with forward slashes, as Qt gives the executable's path; the registry holds the
// native form, quoted.
class Win32AutoStartStore final : public AutoStartStore
{
public:
    Win32AutoStartStore();
    explicit Win32AutoStartStore(const win32::Win32Api &api);

    bool exists() const override;
    QString registeredExecutable() const override;
    Outcome write(const QString &executablePath) override;
    Outcome remove() override;

private:
    win32::RunKeyRegistration m_registration;
};

} // namespace veltrano
