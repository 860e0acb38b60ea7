/*
 * Looks a path up in Qt's resource system and returns a view of the stored bytes or, when they are
 * compressed, an unpacked copy.
 */
#include "EmbeddedResource.h"

#include <QResource>

namespace veltrano {

QByteArray EmbeddedResourceBytes(const QString &path)
{
    const QResource resource(path);
    if (!resource.isValid() || resource.size() == 0)
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    return resource.uncompressedData();
}

} // namespace veltrano
