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
    // One worst-case output buffer, kept between frames: a fresh one per
    // frame would be a large allocation whose pages fault in every time.
    const unsigned long capacity = tjBufSize(image.width(), image.height(), TJSAMP_420);
    if (_buffer.size() < qsizetype(capacity)) _buffer.resize(qsizetype(capacity));
    auto* out = reinterpret_cast<unsigned char*>(_buffer.data());
    unsigned long outSize = capacity;
    const int rc = tjCompress2(static_cast<tjhandle>(_handle), image.constBits(), image.width(),
                               int(image.bytesPerLine()), image.height(), pixelFormat, &out, &outSize, TJSAMP_420,
                               quality, TJFLAG_FASTDCT | TJFLAG_NOREALLOC);
    if (rc != 0) return {};
    return QByteArray(_buffer.constData(), qsizetype(outSize));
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
