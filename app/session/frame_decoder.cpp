#include "session/frame_decoder.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

namespace {
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

// The DCT scale for a target: the one that still covers the drawn size of
// the whole frame (the visible part's size over its fraction of the frame).
int denominatorFor(QSize frame, const PictureTarget& target)
{
    if (target.size.isEmpty())
        return 1;
    if (!target.resample)
        return jpegScaleDenominator(frame, QSizeF(target.size));
    const QRectF s = target.source;
    if (!(s.width() > 0) || !(s.height() > 0))
        return 1;
    return jpegScaleDenominator(frame, QSizeF(target.size.width() / s.width(), target.size.height() / s.height()));
}
}  // namespace

int jpegScaleDenominator(QSize frame, QSizeF target)
{
    if (!(target.width() > 0) || !(target.height() > 0) || frame.isEmpty())
        return 1;
    for (int d : {4, 2}) {
        // TurboJPEG rounds scaled sizes up (TJSCALED).
        const double w = (frame.width() + d - 1) / d;
        const double h = (frame.height() + d - 1) / d;
        if (w >= target.width() && h >= target.height())
            return d;
    }
    return 1;
}

namespace frame_decoder_detail {

// One frame decoded at a DCT scale: YUV planes, or BGRX where the planes
// have no converter here.
struct DecodedFrame {
    bool valid = false;
    QByteArray jpeg;  // to decode again at a finer scale (zoom, a larger window)
    QSize frameSize;
    int denominator = 1;
    QSize size;  // decoded pixels (the frame at 1/denominator, rounded up)
    int subsampling = TJSAMP_420;
    bool yuv = true;
    std::vector<unsigned char> planeBuffer;
    std::array<unsigned char*, 3> planes{};
    std::array<int, 3> strides{};
    QImage bgrx;  // never handed out: pictures are made from it
};

// Lives on the decoder thread; owns the TurboJPEG handle and the last good
// frame. Results go back to the decoder as queued calls on the UI thread.
class Worker : public QObject {
public:
    explicit Worker(FrameDecoder* decoder) : _decoder(decoder) {}
    ~Worker() override
    {
        if (_handle)
            tjDestroy(_handle);
    }

    void run(const QByteArray& jpeg, const PictureTarget& target)
    {
        _started = threadCpuMs();
        const bool rerender = jpeg.isEmpty();
        if (!rerender) {
            if (!_decode(jpeg, target)) {
                _fail(false);
                return;
            }
        } else if (!_kept.valid) {
            done(Picture{}, true);  // nothing decoded yet: nothing to redo
            return;
        } else if (denominatorFor(_kept.frameSize, target) != _kept.denominator) {
            // Another DCT scale fits the new target better: finer after a
            // zoom, coarser (cheaper, and sharper than a bilinear shrink
            // past one half) after the window shrank.
            if (!_decode(QByteArray(_kept.jpeg), target)) {
                _fail(true);
                return;
            }
        }
        done(_render(target), rerender);
    }

private:
    bool _decode(const QByteArray& jpeg, const PictureTarget& target)
    {
        if (!_handle)
            _handle = tjInitDecompress();
        auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
        const auto length = static_cast<unsigned long>(jpeg.size());
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        if (!_handle || jpeg.isEmpty()
            || tjDecompressHeader3(_handle, data, length, &width, &height, &subsampling, &colorspace) != 0
            || width <= 0 || height <= 0)
            return false;
        DecodedFrame& f = _spare;  // the kept frame stays whole until this one decodes
        f.valid = false;
        f.frameSize = QSize(width, height);
        f.denominator = denominatorFor(f.frameSize, target);
        const int d = f.denominator;
        f.size = QSize((width + d - 1) / d, (height + d - 1) / d);
        f.subsampling = subsampling;
        f.yuv = (colorspace == TJCS_YCbCr
                 && (subsampling == TJSAMP_420 || subsampling == TJSAMP_422 || subsampling == TJSAMP_444))
            || (colorspace == TJCS_GRAY && subsampling == TJSAMP_GRAY);
        // A damaged frame is dropped, also when libjpeg only warns (a cut or
        // scrambled scan): half a picture is not shown over a whole one.
        if (f.yuv) {
            const int planeCount = subsampling == TJSAMP_GRAY ? 1 : 3;
            std::array<std::size_t, 3> sizes{};
            std::size_t total = 0;
            for (int i = 0; i < planeCount; ++i) {
                f.strides[i] = tjPlaneWidth(i, f.size.width(), subsampling);
                sizes[i] = tjPlaneSizeYUV(i, f.size.width(), f.strides[i], f.size.height(), subsampling);
                total += sizes[i];
            }
            f.planeBuffer.resize(total);
            unsigned char* p = f.planeBuffer.data();
            for (int i = 0; i < 3; ++i) {
                f.planes[i] = i < planeCount ? p : nullptr;
                if (i < planeCount)
                    p += sizes[i];
            }
            if (tjDecompressToYUVPlanes(_handle, data, length, f.planes.data(), f.size.width(), f.strides.data(),
                                        f.size.height(), 0)
                != 0)
                return false;
        } else {
            if (f.bgrx.size() != f.size)
                f.bgrx = QImage(f.size, QImage::Format_RGB32);
            // RGB32 is 0xffRRGGBB in native order: BGRX bytes on little-endian machines.
            const int format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
            if (f.bgrx.isNull()
                || tjDecompress2(_handle, data, length, f.bgrx.bits(), f.size.width(), int(f.bgrx.bytesPerLine()),
                                 f.size.height(), format, 0)
                    != 0)
                return false;
        }
        f.jpeg = jpeg;
        f.valid = true;
        std::swap(_kept, _spare);
        _spare.jpeg = QByteArray();
        return true;
    }

    // The picture for `target` from the kept frame: the visible part, scaled
    // to the drawn size. Its edges are whole decoded pixels (chroma pairs
    // where chroma is subsampled), so it may reach up to one or two of them
    // past the visible part; `covers` says exactly what it shows.
    Picture _render(const PictureTarget& target)
    {
        const DecodedFrame& f = _kept;
        const int sw = f.size.width(), sh = f.size.height();
        int x0 = 0, y0 = 0, x1 = sw, y1 = sh;
        int outW = sw, outH = sh;
        const QRectF source = target.source.intersected(QRectF(0, 0, 1, 1));
        if (target.resample && !target.size.isEmpty() && !source.isEmpty()) {
            const double kx = target.size.width() / (source.width() * sw);
            const double ky = target.size.height() / (source.height() * sh);
            x0 = std::clamp(int(std::floor(source.left() * sw + 1e-6)), 0, sw - 1);
            y0 = std::clamp(int(std::floor(source.top() * sh + 1e-6)), 0, sh - 1);
            x1 = std::clamp(int(std::ceil(source.right() * sw - 1e-6)), x0 + 1, sw);
            y1 = std::clamp(int(std::ceil(source.bottom() * sh - 1e-6)), y0 + 1, sh);
            if (f.yuv) {
                x0 -= x0 % _chromaStep(f.subsampling).first;
                y0 -= y0 % _chromaStep(f.subsampling).second;
            }
            outW = std::max(1, int(std::lround((x1 - x0) * kx)));
            outH = std::max(1, int(std::lround((y1 - y0) * ky)));
        }
        const int cw = x1 - x0, ch = y1 - y0;
        Picture picture;
        picture.frameSize = f.frameSize;
        picture.denominator = f.denominator;
        picture.target = target;
        picture.covers = QRectF(double(x0) / sw, double(y0) / sh, double(cw) / sw, double(ch) / sh);
        QImage out = _buffer(QSize(outW, outH));
        if (out.isNull())
            return Picture{};
        unsigned char* dst = out.bits();
        const int dstStride = int(out.bytesPerLine());
        const bool scale = outW != cw || outH != ch;
        // Bilinear never drops a line of text; below one half it would skip
        // pixels, so a box filter averages them there.
        const auto filter = (outW * 2 < cw || outH * 2 < ch) ? libyuv::kFilterBox : libyuv::kFilterBilinear;
        if (!f.yuv) {
            const unsigned char* src = f.bgrx.constBits() + std::size_t(y0) * f.bgrx.bytesPerLine() + x0 * 4;
            const int srcStride = int(f.bgrx.bytesPerLine());
            if (scale)
                libyuv::ARGBScale(src, srcStride, cw, ch, dst, dstStride, outW, outH, filter);
            else
                libyuv::ARGBCopy(src, srcStride, dst, dstStride, cw, ch);
            _keep(out);
            picture.image = out;
            return picture;
        }
        const auto [hs, vs] = _chromaStep(f.subsampling);
        const unsigned char* y = f.planes[0] + std::size_t(y0) * f.strides[0] + x0;
        int yStride = f.strides[0];
        const unsigned char* u = nullptr;
        const unsigned char* v = nullptr;
        int uStride = f.strides[1], vStride = f.strides[2];
        if (f.subsampling != TJSAMP_GRAY) {
            u = f.planes[1] + std::size_t(y0 / vs) * f.strides[1] + x0 / hs;
            v = f.planes[2] + std::size_t(y0 / vs) * f.strides[2] + x0 / hs;
        }
        if (scale) {
            const int cwOut = (outW + hs - 1) / hs, chOut = (outH + vs - 1) / vs;
            const std::size_t ySize = std::size_t(outW) * outH;
            const std::size_t cSize = f.subsampling == TJSAMP_GRAY ? 0 : std::size_t(cwOut) * chOut;
            _scaled.resize(ySize + 2 * cSize);
            unsigned char* sy = _scaled.data();
            unsigned char* su = sy + ySize;
            unsigned char* sv = su + cSize;
            switch (f.subsampling) {
            case TJSAMP_420:
                libyuv::I420Scale(y, yStride, u, uStride, v, vStride, cw, ch, sy, outW, su, cwOut, sv, cwOut, outW,
                                  outH, filter);
                break;
            case TJSAMP_422:
                libyuv::I422Scale(y, yStride, u, uStride, v, vStride, cw, ch, sy, outW, su, cwOut, sv, cwOut, outW,
                                  outH, filter);
                break;
            case TJSAMP_444:
                libyuv::I444Scale(y, yStride, u, uStride, v, vStride, cw, ch, sy, outW, su, cwOut, sv, cwOut, outW,
                                  outH, filter);
                break;
            default: libyuv::ScalePlane(y, yStride, cw, ch, sy, outW, outW, outH, filter); break;
            }
            y = sy;
            u = su;
            v = sv;
            yStride = outW;
            uStride = vStride = cwOut;
        }
        // JPEG's YCbCr is full range (JFIF): the J converters, not the I (video range) ones.
        switch (f.subsampling) {
        case TJSAMP_420: libyuv::J420ToARGB(y, yStride, u, uStride, v, vStride, dst, dstStride, outW, outH); break;
        case TJSAMP_422: libyuv::J422ToARGB(y, yStride, u, uStride, v, vStride, dst, dstStride, outW, outH); break;
        case TJSAMP_444: libyuv::J444ToARGB(y, yStride, u, uStride, v, vStride, dst, dstStride, outW, outH); break;
        default: libyuv::J400ToARGB(y, yStride, dst, dstStride, outW, outH); break;
        }
        _keep(out);
        picture.image = out;
        return picture;
    }

    // Luma pixels per chroma sample, across and down.
    static std::pair<int, int> _chromaStep(int subsampling)
    {
        switch (subsampling) {
        case TJSAMP_420: return {2, 2};
        case TJSAMP_422: return {2, 1};
        default: return {1, 1};
        }
    }

    // A picture buffer of `size`: one of the last few, once nobody else holds
    // it any more, else a new one. Reusing them spares the kernel mapping and
    // zeroing 8 MB for every full-HD frame. A pooled image whose reference
    // count is one is held by the pool alone, and only this thread can hand
    // out new references to it, so the check cannot race. The buffer comes
    // out of the pool unshared (writing into it must not detach it) and goes
    // back with `_keep` once written.
    QImage _buffer(QSize size)
    {
        for (std::size_t i = 0; i < _pool.size(); ++i) {
            if (!_pool[i].isNull() && _pool[i].size() == size && _pool[i].isDetached()) {
                _slot = i;
                return std::move(_pool[i]);
            }
        }
        std::rotate(_pool.rbegin(), _pool.rbegin() + 1, _pool.rend());
        _slot = 0;
        _pool[0] = QImage();
        return QImage(size, QImage::Format_RGB32);
    }
    void _keep(const QImage& written) { _pool[_slot] = written; }

    // The frame is unreadable. The handle goes too: after an error in the
    // middle of a header the library's state is not reliably reset, and every
    // later frame would fail with it. The kept frame stays.
    void _fail(bool rerender)
    {
        if (_handle) {
            tjDestroy(_handle);
            _handle = nullptr;
        }
        done(Picture{}, rerender);
    }

    void done(const Picture& picture, bool rerender)
    {
        // The decoder outlives the thread (its destructor joins it), and a
        // call still queued when it goes away is discarded with it.
        QMetaObject::invokeMethod(
            _decoder,
            [d = _decoder, picture, rerender, cpu = threadCpuMs() - _started] { d->_onDone(picture, rerender, cpu); },
            Qt::QueuedConnection);
    }

    FrameDecoder* _decoder;
    tjhandle _handle = nullptr;
    double _started = 0;
    DecodedFrame _kept, _spare;
    std::vector<unsigned char> _scaled;  // scaled planes, before conversion
    std::array<QImage, 4> _pool;
    std::size_t _slot = 0;
};

}  // namespace frame_decoder_detail

using frame_decoder_detail::Worker;

FrameDecoder::FrameDecoder(QObject* parent) : QObject(parent)
{
    _thread.setObjectName(QStringLiteral("jpeg-decoder"));
    _worker = new Worker(this);
    _worker->moveToThread(&_thread);
    connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread.start();
}

FrameDecoder::~FrameDecoder()
{
    _thread.quit();
    _thread.wait();
}

void FrameDecoder::submit(const QByteArray& jpeg)
{
    ++_stats.received;
    _hasFrame = true;
    Job job{jpeg};
    if (_busy) {
        if (_waiting && !_waiting->jpeg.isEmpty())
            ++_stats.dropped;
        _waiting = std::move(job);  // a waiting re-render is covered by the frame
        return;
    }
    _dispatch(std::move(job));
}

void FrameDecoder::setTarget(const PictureTarget& target)
{
    if (target == _target)
        return;
    _target = target;
    if (!_hasFrame)
        return;
    if (_busy) {
        // Whatever waits is made for the target current when it starts.
        if (!_waiting)
            _waiting = Job{};
        return;
    }
    _dispatch(Job{});
}

void FrameDecoder::_dispatch(Job job)
{
    _busy = true;
    // The job carries the target current when it starts, not when it came.
    QMetaObject::invokeMethod(
        _worker, [w = _worker, jpeg = std::move(job.jpeg), target = _target] { w->run(jpeg, target); },
        Qt::QueuedConnection);
}

void FrameDecoder::_onDone(const Picture& picture, bool rerender, double cpuMs)
{
    _busy = false;
    _stats.workerCpuMs += cpuMs;
    if (_waiting) {
        Job next = std::move(*_waiting);
        _waiting.reset();
        _dispatch(std::move(next));
    }
    if (picture.image.isNull()) {
        if (!rerender)
            ++_stats.failed;
        return;
    }
    ++(rerender ? _stats.rerendered : _stats.decoded);
    Picture made = picture;
    made.rerender = rerender;
    emit decoded(made);
}
