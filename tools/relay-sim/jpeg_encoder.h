#pragma once
// JPEG encoding of the simulated screen. TurboJPEG is the default: at
// 1920x1080 it encodes several times faster than Qt's writer (see the
// `--bench-frames` option of relay-sim for the figures on this machine).

#include <QByteArray>
#include <QImage>

namespace relaysim {

class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // `image` in Format_RGB32 (other formats are converted first); quality
    // 1..100, chroma subsampled 4:2:0. Empty on failure.
    QByteArray encode(const QImage& image, int quality);

    // The same through QImageWriter, for comparison.
    static QByteArray encodeWithQt(const QImage& image, int quality);

private:
    void* _handle = nullptr;  // tjhandle
    QByteArray _buffer;       // output buffer reused between frames
};

}  // namespace relaysim
