#include "session/frame_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <ctime>

namespace {
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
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

// Lives on the decoder thread; owns the TurboJPEG handle. Results go back
// to the decoder as queued calls on the UI thread.
class Worker : public QObject {
public:
    explicit Worker(FrameDecoder* decoder) : _decoder(decoder) {}
    ~Worker() override
    {
        if (_handle)
            tjDestroy(_handle);
    }

    void decode(const QByteArray& jpeg, QSizeF target)
    {
        _started = threadCpuMs();
        if (!_handle)
            _handle = tjInitDecompress();
        auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
        const auto size = static_cast<unsigned long>(jpeg.size());
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        if (!_handle || jpeg.isEmpty()
            || tjDecompressHeader3(_handle, data, size, &width, &height, &subsampling, &colorspace) != 0
            || width <= 0 || height <= 0) {
            _fail();
            return;
        }
        const QSize frameSize(width, height);
        const int d = jpegScaleDenominator(frameSize, target);
        QImage picture = _buffer(QSize((width + d - 1) / d, (height + d - 1) / d));
        // RGB32 is 0xffRRGGBB in native order: BGRX bytes on little-endian machines.
        const int format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
        // A damaged frame is dropped, also when libjpeg only warns (a cut or
        // scrambled scan): half a picture is not shown over a whole one.
        if (picture.isNull()
            || tjDecompress2(_handle, data, size, picture.bits(), picture.width(),
                             int(picture.bytesPerLine()), picture.height(), format, 0) != 0) {
            _fail();
            return;
        }
        _keep(picture);
        done(picture, frameSize, d);
    }

private:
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
    // later frame would fail with it.
    void _fail()
    {
        if (_handle) {
            tjDestroy(_handle);
            _handle = nullptr;
        }
        done(QImage(), QSize(), 1);
    }

    void done(const QImage& picture, QSize frameSize, int denominator)
    {
        // The decoder outlives the thread (its destructor joins it), and a
        // call still queued when it goes away is discarded with it.
        QMetaObject::invokeMethod(
            _decoder,
            [d = _decoder, picture, frameSize, denominator, cpu = threadCpuMs() - _started] {
                d->_onDone(picture, frameSize, denominator, cpu);
            },
            Qt::QueuedConnection);
    }

    FrameDecoder* _decoder;
    tjhandle _handle = nullptr;
    double _started = 0;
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

void FrameDecoder::submit(const QByteArray& jpeg, QSizeF target)
{
    ++_stats.received;
    Job job{jpeg, target};
    if (_busy) {
        if (_waiting)
            ++_stats.dropped;
        _waiting = std::move(job);
        return;
    }
    _dispatch(std::move(job));
}

void FrameDecoder::_dispatch(Job job)
{
    _busy = true;
    QMetaObject::invokeMethod(
        _worker, [w = _worker, job = std::move(job)] { w->decode(job.jpeg, job.target); },
        Qt::QueuedConnection);
}

void FrameDecoder::_onDone(const QImage& picture, QSize frameSize, int denominator, double cpuMs)
{
    _busy = false;
    _stats.workerCpuMs += cpuMs;
    if (_waiting) {
        Job next = std::move(*_waiting);
        _waiting.reset();
        _dispatch(std::move(next));
    }
    if (picture.isNull()) {
        ++_stats.failed;
        return;
    }
    ++_stats.decoded;
    emit decoded(picture, frameSize, denominator);
}
