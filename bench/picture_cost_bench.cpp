// The CPU a screen frame's picture costs at each drawn size, by its parts,
// against a bare full-size TurboJPEG decode of the same frames measured in
// the same run. It measures what the frame benchmark measures end to end
// without its socket, relay and event loop, so it stays meaningful on a
// machine too busy to show 60 frames a second: CPU time does not depend on
// how much of the machine the process gets.
//
//   picture_cost_bench [--frames N] [--rounds N] [--quality Q] [--only scenegraph|decoder]
//
// For each drawn size (the picture's rectangle in device pixels):
//   scene graph  the earlier way: decode at the DCT scale that covers the
//                size (1, 1/2 or 1/4), then the software renderer's draw of
//                it into a window-sized buffer with a linear filter;
//   decoder      the way the view works without a GPU: decode to YUV planes
//                at that DCT scale, libyuv's bilinear scale to the drawn
//                size, conversion to BGRX, then a 1:1 draw.

#include "jpeg_encoder.h"
#include "sim_desktop.h"
#include "session/frame_decoder.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);  // the resampler may use a thread pool
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

// Distinct frames of the simulated desktop, as the frame benchmark makes them.
std::vector<QByteArray> makeFrames(int count, int quality)
{
    relaysim::SimDesktop desktop(QSize(1920, 1080));
    relaysim::JpegEncoder encoder;
    QImage image;
    std::vector<QByteArray> frames;
    const QDateTime t0(QDate(2025, 3, 10), QTime(12, 0));
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        desktop.pointer("move", 0.5 + 0.35 * std::cos(a), 0.5 + 0.35 * std::sin(a), i * 16);
        if (i % 4 == 0)
            desktop.wheel(-120);
        desktop.render(image, t0.addSecs(i / 60));
        frames.push_back(encoder.encode(image, quality));
    }
    return frames;
}

class Decoder {
public:
    Decoder() : _handle(tjInitDecompress()) {}
    ~Decoder() { tjDestroy(_handle); }
    QImage decode(const QByteArray& jpeg, int denominator, int flags)
    {
        QImage out((1920 + denominator - 1) / denominator, (1080 + denominator - 1) / denominator,
                   QImage::Format_RGB32);
        tjDecompress2(_handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                      static_cast<unsigned long>(jpeg.size()), out.bits(), out.width(), int(out.bytesPerLine()),
                      out.height(), TJPF_BGRX, flags);
        return out;
    }

    // The picture at `drawn` through YUV planes and libyuv.
    const QImage& decodeScaled(const QByteArray& jpeg, int denominator, QSize drawn)
    {
        const int w = (1920 + denominator - 1) / denominator, h = (1080 + denominator - 1) / denominator;
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        _planes.resize(std::size_t(w) * h + 2 * std::size_t(cw) * ch);
        unsigned char* src[3] = {_planes.data(), _planes.data() + std::size_t(w) * h,
                                 _planes.data() + std::size_t(w) * h + std::size_t(cw) * ch};
        int strides[3] = {w, cw, cw};
        tjDecompressToYUVPlanes(_handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                static_cast<unsigned long>(jpeg.size()), src, w, strides, h, 0);
        const int dw = drawn.width(), dh = drawn.height(), dcw = (dw + 1) / 2, dch = (dh + 1) / 2;
        const unsigned char* y = src[0];
        const unsigned char* u = src[1];
        const unsigned char* v = src[2];
        int ys = w, cs = cw;
        if (w != dw || h != dh) {
            _scaled.resize(std::size_t(dw) * dh + 2 * std::size_t(dcw) * dch);
            unsigned char* dst[3] = {_scaled.data(), _scaled.data() + std::size_t(dw) * dh,
                                     _scaled.data() + std::size_t(dw) * dh + std::size_t(dcw) * dch};
            libyuv::I420Scale(src[0], w, src[1], cw, src[2], cw, w, h, dst[0], dw, dst[1], dcw, dst[2], dcw, dw, dh,
                              libyuv::kFilterBilinear);
            y = dst[0], u = dst[1], v = dst[2], ys = dw, cs = dcw;
        }
        if (_picture.size() != drawn)
            _picture = QImage(drawn, QImage::Format_RGB32);
        libyuv::J420ToARGB(y, ys, u, cs, v, cs, _picture.bits(), int(_picture.bytesPerLine()), dw, dh);
        return _picture;
    }

private:
    tjhandle _handle;
    std::vector<unsigned char> _planes, _scaled;
    QImage _picture;
};

// The software renderer draws an image node with QPainter::drawImage under
// SmoothPixmapTransform when its filtering is linear.
void draw(QImage& window, const QImage& picture)
{
    QPainter p(&window);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(window.size())), picture);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"frames", "Distinct frames.", "n", "30"},
                       {"rounds", "Passes over the frames per figure.", "n", "2"},
                       {"quality", "JPEG quality.", "q", "75"},
                       {"only", "One way only (for a profiler).", "scenegraph|decoder"}});
    parser.process(app);
    const auto frames = makeFrames(parser.value("frames").toInt(), parser.value("quality").toInt());
    const int rounds = parser.value("rounds").toInt();
    const double count = double(rounds) * double(frames.size());
    qint64 bytes = 0;
    for (const QByteArray& f : frames)
        bytes += f.size();

    Decoder decoder;
    auto perFrame = [&](auto&& work) {
        const double t0 = cpuMs();
        for (int r = 0; r < rounds; ++r)
            for (const QByteArray& f : frames)
                work(f);
        return (cpuMs() - t0) / count;
    };
    perFrame([&](const QByteArray& f) { decoder.decode(f, 1, 0); });  // warm up
    const double bare = perFrame([&](const QByteArray& f) { decoder.decode(f, 1, 0); });

    std::printf("%zu frames 1920x1080, average %lld KiB; bare full-size decode %.2f ms CPU a frame\n",
                frames.size(), (long long)(bytes / qint64(frames.size()) / 1024), bare);
    std::printf("drawn      scale   scene graph: decode + linear draw   decoder: YUV decode + libyuv + 1:1 draw\n");
    for (const QSize drawn : {QSize(1920, 1080), QSize(1600, 900), QSize(1280, 720), QSize(960, 540),
                              QSize(640, 360)}) {
        QImage window(drawn, QImage::Format_ARGB32_Premultiplied);
        const int d = jpegScaleDenominator(QSize(1920, 1080), QSizeF(drawn));
        const QString only = parser.value("only");
        const double now = only == "decoder"
            ? 0
            : perFrame([&](const QByteArray& f) { draw(window, decoder.decode(f, d, 0)); });
        const double resample = only == "scenegraph"
            ? 0
            : perFrame([&](const QByteArray& f) { draw(window, decoder.decodeScaled(f, d, drawn)); });
        std::printf("%4dx%-4d  1/%d    %6.2f ms = %.2fx                    %6.2f ms = %.2fx\n", drawn.width(),
                    drawn.height(), d, now, now / bare, resample, resample / bare);
    }
    return 0;
}
