#pragma once

#include <QByteArray>
#include <QString>

namespace veltrano {

// The bytes of a file built into the program; empty when it is missing or empty. A resource
// stored uncompressed is returned in place, where the executable is mapped, without a copy.
QByteArray EmbeddedResourceBytes(const QString &path);

} // namespace veltrano
