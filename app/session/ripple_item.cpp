/*
 * Animates one expanding circle. Starting it places the item, notes the start time and runs a
 * periodic timer; each tick turns elapsed time into the phase from which painting takes radius and
 * opacity. The tick that reaches the full duration stops the timer and hides the item.
 */
#include "session/ripple_item.h"

#include <QPainter>

#include <algorithm>

namespace {
// 10 + 28 = 38, so the item is 2 * (38 + 2.5) = 81 units wide and high.
constexpr double maxRadius = RippleItem::startRadius + RippleItem::growth;
// The item is just large enough for the biggest circle and its ring.
constexpr double extent = 2 * (maxRadius + RippleItem::ringWidth);
constexpr int frameMs = 16;
}  // namespace

RippleItem::RippleItem(QQuickItem* parent) : QQuickPaintedItem(parent), _clock(&Clock::system())
{
    setSize(QSizeF(extent, extent));
    setAntialiasing(true);
    setEnabled(false);  // takes no input
    setVisible(false);
    setZ(1);
}

void RippleItem::useClock(Clock& clock)
{
    // The running timer and the start time belong to the old clock, so the animation ends before
    // the switch.
    stop();
    _clock = &clock;
}

void RippleItem::_showRipple(QPointF center, QColor color)
{
    _center = center;
    _color = color;
    // The position is the item's top left corner, hence the shift by half its size.
    setPosition(center - QPointF(extent / 2, extent / 2));
    _startedAt = _clock->monotonicMs();
    _phase = 0;
    setVisible(true);
    _timer = std::make_unique<Timer>(*_clock);
    _timer->startPeriodic(Millis(frameMs), [this] { _tick(); });
    update();
}

void RippleItem::stop()
{
    _timer.reset();
    _phase = 1;
    setVisible(false);
}

void RippleItem::_tick()
{
    const double t = double(_clock->monotonicMs() - _startedAt) / durationMs;
    if (t >= 1) {
        stop();
        return;
    }
    if (t != _phase) {
        _phase = t;
        update();
    }
}

void RippleItem::paint(QPainter* painter)
{
    const double t = _phase;
    if (t <= 0 || t >= 1)
        return;
    // Halfway, at 250 ms, t is 0.5: radius 24, fill alpha 0.125, ring alpha 0.45.
    const double radius = startRadius + growth * t;
    const QPointF c(extent / 2, extent / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = _color;
    fill.setAlphaF(float(0.25 * (1 - t)));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(c, radius, radius);
    QColor ring = _color;
    ring.setAlphaF(float(0.9 * (1 - t)));
    painter->setPen(QPen(ring, ringWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(c, radius, radius);
}
