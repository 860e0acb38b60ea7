#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace veltrano::tools {

// Writes a Windows icon file holding the given square images (at most 256
// pixels each): the 256-pixel one as PNG, as Windows stores its large icons,
// the others as 32-bit bitmaps with their mask, which every reader of the
// format understands.
bool WriteIcoFile(const QString &path, const QList<QImage> &images);

} // namespace veltrano::tools
