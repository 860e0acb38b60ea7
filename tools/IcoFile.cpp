#include "IcoFile.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace veltrano::tools {
namespace {

void PutLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void PutLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray PngEntry(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// BITMAPINFOHEADER, the pixels bottom-up in BGRA, then the 1-bit mask (rows
// padded to 32 bits) that older readers use for transparency.
QByteArray BitmapEntry(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    QByteArray out;
    PutLe32(out, 40);
    PutLe32(out, quint32(size));
    PutLe32(out, quint32(size * 2)); // colour rows and mask rows
    PutLe16(out, 1);
    PutLe16(out, 32);
    for (int i = 0; i < 6; ++i)
        PutLe32(out, 0); // no compression, sizes and palette left to the reader
    for (int y = size - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            PutLe32(out, row[x]); // ARGB32 is BGRA in memory order on little-endian
    }
    const int maskStride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray maskRow(maskStride, '\0');
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            if (qAlpha(row[x]) == 0)
                maskRow[x / 8] = char(maskRow.at(x / 8) | (0x80 >> (x % 8)));
        }
        out.append(maskRow);
    }
    return out;
}

} // namespace

bool WriteIcoFile(const QString &path, const QList<QImage> &images)
{
    QList<QByteArray> entries;
    for (const QImage &image : images) {
        if (image.isNull() || image.width() != image.height() || image.width() > 256)
            return false;
        entries.append(image.width() == 256 ? PngEntry(image) : BitmapEntry(image));
    }
    QByteArray out;
    PutLe16(out, 0);
    PutLe16(out, 1); // an icon, not a cursor
    PutLe16(out, quint16(images.size()));
    quint32 offset = quint32(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = images.at(i).width();
        out.append(char(size == 256 ? 0 : size)); // 0 means 256
        out.append(char(size == 256 ? 0 : size));
        out.append('\0'); // no palette
        out.append('\0');
        PutLe16(out, 1);  // planes
        PutLe16(out, 32); // bits per pixel
        PutLe32(out, quint32(entries.at(i).size()));
        PutLe32(out, offset);
        offset += quint32(entries.at(i).size());
    }
    for (const QByteArray &entry : entries)
        out.append(entry);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.flush();
}

} // namespace veltrano::tools
