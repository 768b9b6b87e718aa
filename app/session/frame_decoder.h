#pragma once
// Decodes screen frames (JPEG) on one worker thread so that the UI thread
// never waits for libjpeg-turbo. The newest frame wins: while the worker is
// busy, each new frame replaces the one waiting (a single-slot mailbox kept on
// the UI thread, so no lock is needed); a slow decoder drops stale frames and
// never queues them. Results come back to the UI thread as queued signals.
//
// When the picture is shown at half its size or less (in device pixels), the
// worker decodes at 1/2 or 1/4 scale: libjpeg-turbo's DCT scaling does less
// work and the SIMD paths cover exactly these two factors (the other factors
// cost more than a full decode). Any other scaling is left to the scene
// graph, which draws the picture with a linear filter: on the GPU, or in the
// software renderer's SIMD bilinear fill, which costs about what drawing the
// picture 1:1 costs, where resampling it here first and then drawing it
// costs both.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QThread>

#include <cstdint>
#include <optional>

struct FrameStats {
    std::int64_t received = 0;  // frames handed to submit()
    std::int64_t decoded = 0;   // pictures delivered by `decoded`
    std::int64_t failed = 0;    // frames the decoder could not read
    std::int64_t dropped = 0;   // frames replaced while waiting (never decoded)
    double workerCpuMs = 0;     // CPU time the worker spent on them (benchmarks)
};

// The scale denominator (1, 2 or 4) for a frame of `frame` pixels shown at
// `target` device pixels: the largest whose result still covers the target.
// An empty target (not laid out yet) decodes at full size.
int jpegScaleDenominator(QSize frame, QSizeF target);

namespace frame_decoder_detail {
class Worker;
}

class FrameDecoder : public QObject {
    Q_OBJECT

public:
    explicit FrameDecoder(QObject* parent = nullptr);
    ~FrameDecoder() override;

    // Queues `jpeg` for decoding, replacing a frame that is still waiting.
    // `target`: device-pixel size at which the picture is drawn.
    void submit(const QByteArray& jpeg, QSizeF target);
    const FrameStats& stats() const { return _stats; }
    bool busy() const { return _busy; }

signals:
    // `picture` is RGB32; `frameSize` is the JPEG's own size, `denominator`
    // the DCT scale it was decoded at.
    void decoded(const QImage& picture, QSize frameSize, int denominator);

private:
    friend class frame_decoder_detail::Worker;
    struct Job {
        QByteArray jpeg;
        QSizeF target;
    };
    void _dispatch(Job job);
    void _onDone(const QImage& picture, QSize frameSize, int denominator, double cpuMs);

    QThread _thread;
    frame_decoder_detail::Worker* _worker = nullptr;
    bool _busy = false;
    std::optional<Job> _waiting;
    FrameStats _stats;
};
