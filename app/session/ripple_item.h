#pragma once
// Tap feedback over the remote image: a circle growing from radius 10 to 38
// over 500 ms, filled at 25 % and ringed (2.5 px) at 90 % of its colour, both
// fading to nothing. A small item of its own, so the image under it is never
// redrawn; it takes no input.

#include "core/clock.h"

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>

class RippleItem : public QQuickPaintedItem {
    Q_OBJECT

public:
    static constexpr int durationMs = 500;
    static constexpr double startRadius = 10;
    static constexpr double growth = 28;
    static constexpr double ringWidth = 2.5;

    explicit RippleItem(QQuickItem* parent = nullptr);

    void useClock(Clock& clock);
    // Restarts the feedback at `center` (parent coordinates) in `color`.
    void _showRipple(QPointF center, QColor color);
    void stop();

    // The animation value t, 0..1; nothing is drawn at 0 or 1.
    double phase() const { return _phase; }
    QPointF center() const { return _center; }
    QColor color() const { return _color; }

    void paint(QPainter* painter) override;

private:
    void _tick();

    Clock* _clock;
    std::unique_ptr<Timer> _timer;
    std::int64_t _startedAt = 0;
    double _phase = 1;
    QPointF _center;
    QColor _color = Qt::white;
};
