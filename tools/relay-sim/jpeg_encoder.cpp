#include "jpeg_encoder.h"

#include <QBuffer>
#include <QImageWriter>

#include <turbojpeg.h>

namespace relaysim {

JpegEncoder::JpegEncoder() : _handle(tjInitCompress()) {}

JpegEncoder::~JpegEncoder()
{
    if (_handle) tjDestroy(static_cast<tjhandle>(_handle));
}

QByteArray JpegEncoder::encode(const QImage& source, int quality)
{
    if (!_handle || source.isNull()) return {};
    const QImage image = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    // Format_RGB32 is 0xffRRGGBB in native order: B, G, R, X in memory on
    // little-endian machines, X, R, G, B on big-endian ones.
    const int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjCompress2(static_cast<tjhandle>(_handle), image.constBits(), image.width(),
                               int(image.bytesPerLine()), image.height(), pixelFormat, &out, &outSize, TJSAMP_420,
                               quality, TJFLAG_FASTDCT);
    QByteArray bytes;
    if (rc == 0) bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    tjFree(out);
    return bytes;
}

QByteArray JpegEncoder::encodeWithQt(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return bytes;
}

}  // namespace relaysim
