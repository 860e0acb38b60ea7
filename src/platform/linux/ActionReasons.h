#pragma once

#include <QString>

class QDBusError;

namespace veltrano::reasons {

// Short Chinese texts that tell the user why an action did not happen.
QString serviceMissing();
QString accessDenied();
QString notSupported();
QString noDialUpConnection();
QString noOwnSession();
QString noX11Display();
QString noDpms();
QString otherError(const QString &errorName);

// The text for an error a service (or the bus itself) answered with.
QString forDBusError(const QDBusError &error);

} // namespace veltrano::reasons
