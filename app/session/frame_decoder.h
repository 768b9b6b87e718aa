#pragma once
// Decodes screen frames (JPEG) on one worker thread and makes there the
// picture the view draws: exactly the pixels that go on screen, so the scene
// graph draws it 1:1 and the UI and render threads never resample. The
// newest frame wins: while the worker is busy, each new frame replaces the
// one waiting (a single-slot mailbox kept on the UI thread, so no lock is
// needed); a slow decoder drops stale frames and never queues them. Results
// come back to the UI thread as queued calls.
//
// The worker decodes to YUV planes and keeps those of the last good frame:
// a new target (the window resized, zoom or pan changed, another device
// pixel ratio) makes the picture again from them at once, without waiting
// for the next frame. Per frame it picks TurboJPEG's 1/2 or 1/4 DCT scale
// where the result still covers the drawn size (the two factors its SIMD
// paths cover), then scales the planes of the visible part to the drawn size
// with libyuv (bilinear) and converts only those pixels to RGB. Frames that
// are not YCbCr 4:2:0 take the path that fits them: 4:2:2 and 4:4:4 have
// their own scalers, grey is one plane, anything else (4:4:0, 4:1:1, RGB,
// CMYK) is decoded to BGRX and scaled as such.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QThread>

#include <cstdint>
#include <optional>

struct FrameStats {
    std::int64_t received = 0;    // frames handed to submit()
    std::int64_t decoded = 0;     // frames decoded into a picture
    std::int64_t failed = 0;      // frames the decoder could not read
    std::int64_t dropped = 0;     // frames replaced while waiting (never decoded)
    std::int64_t rerendered = 0;  // pictures made again from a kept frame for a new target
    double workerCpuMs = 0;       // CPU time the worker spent (benchmarks)
};

// What the picture is made for.
struct PictureTarget {
    // The part of the frame that is drawn, in fractions of its width and height.
    QRectF source{0, 0, 1, 1};
    // Device pixels that part covers on screen; empty while not laid out
    // (the frame is then decoded whole at full size).
    QSize size;
    // False: no resampling here, only the DCT scale that still covers `size`
    // (the scene graph scales the whole frame, as a GPU does cheaply).
    bool resample = true;
    bool operator==(const PictureTarget&) const = default;
};

struct Picture {
    QImage image;         // RGB32 (BGRX bytes on little-endian machines)
    QRectF covers;        // the part of the frame the image shows, fractions
    QSize frameSize;      // the JPEG's own pixel size
    int denominator = 1;  // DCT scale it was decoded at
    PictureTarget target; // what it was made for
    bool rerender = false; // made again from a kept frame (no new frame)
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
    void submit(const QByteArray& jpeg);
    // The target of the next picture. A change makes the last good frame's
    // picture again (coalesced with a frame or a re-render already waiting).
    void setTarget(const PictureTarget& target);
    const PictureTarget& target() const { return _target; }
    const FrameStats& stats() const { return _stats; }
    bool busy() const { return _busy; }

signals:
    void decoded(const Picture& picture);

private:
    friend class frame_decoder_detail::Worker;
    struct Job {
        QByteArray jpeg;  // empty: make the picture again from the kept frame
    };
    void _dispatch(Job job);
    void _onDone(const Picture& picture, bool rerender, double cpuMs);

    QThread _thread;
    frame_decoder_detail::Worker* _worker = nullptr;
    bool _busy = false;
    bool _hasFrame = false;  // a frame was submitted: there may be one to re-render
    std::optional<Job> _waiting;
    PictureTarget _target;
    FrameStats _stats;
};
