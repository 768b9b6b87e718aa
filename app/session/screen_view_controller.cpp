/*
 * Works out where the remote image lies in the view and maps view points back onto it. The layout
 * gives the view size and the image's rectangle at zoom 1; zooming and panning change a shared
 * scale and offset on top of these. Both clamp the offset before notifying, so listeners read a
 * pan that is within limits.
 */
#include "session/screen_view_controller.h"

#include <algorithm>

QRectF _containRect(const QSizeF& size, double aspect)
{
    const double width = size.width();
    const double height = size.height();
    // Written as a negation so that a NaN size is refused too.
    if (!(width > 0) || !(height > 0))
        return QRectF();
    // Full width is tried first. A 1000 x 500 view at 16/9 would need height 562.5, so height
    // becomes 500, width about 889 and the left margin about 56.
    double h = width / aspect;
    double w = width;
    if (h > height) {
        h = height;
        w = aspect * height;
    }
    const double left = (width - w) / 2;
    const double top = (height - h) / 2;
    return QRectF(QPointF(left, top), QPointF(left + w, top + h));
}

double imageAspect(const QSizeF& imageSize)
{
    if (imageSize.isValid() && imageSize.height() > 0)
        return imageSize.width() / imageSize.height();
    return 16.0 / 9.0;
}

ScreenViewController::ScreenViewController(QObject* parent) : QObject(parent) {}

void ScreenViewController::setLayout(const QSizeF& size, const QRectF& rect)
{
    if (size == _viewSize && rect == _imageRect)
        return;
    _viewSize = size;
    _imageRect = rect;
    _clamp();
}

QPointF ScreenViewController::toImagePoint(const QPointF& v) const
{
    const QPointF c = _center();
    // Solves the display formula for the layout point; the scale starts at 1 and is clamped to
    // 1..8, so it is not zero here.
    return c + (v - c - _offset) / _scale;
}

QPointF ScreenViewController::toNormalized(const QPointF& v) const
{
    const QRectF& r = _imageRect;
    if (!(r.width() > 0) || !(r.height() > 0))
        return {0.5, 0.5};
    const QPointF l = toImagePoint(v);
    const double x = std::clamp((l.x() - r.left()) / r.width(), 0.0, 1.0);
    const double y = std::clamp((l.y() - r.top()) / r.height(), 0.0, 1.0);
    return {x, y};
}

bool ScreenViewController::imageContains(const QPointF& v) const
{
    const QPointF l = toImagePoint(v);
    const QRectF& r = _imageRect;
    return l.x() >= r.left() && l.x() < r.right() && l.y() >= r.top() && l.y() < r.bottom();
}

void ScreenViewController::zoomAt(const QPointF& focal, double newScale)
{
    const QPointF c = _center();
    // Must be read before the scale changes. With centre 500, focal 700, no pan and zoom 1 to 2,
    // the offset becomes 200 - 200 * 2 = -200, and the point still shows at 500 - 200 + 400 = 700.
    const QPointF i = toImagePoint(focal);
    _scale = std::clamp(newScale, minScale, maxScale);
    _offset = (focal - c) - (i - c) * _scale;
    // Near an edge the clamp wins over keeping the focal point in place.
    _clamp();
    emit changed();
}

void ScreenViewController::zoomBy(double factor)
{
    zoomAt(_center(), _scale * factor);
}

void ScreenViewController::panBy(const QPointF& delta)
{
    _offset += delta;
    _clamp();
    emit changed();
}

void ScreenViewController::reset()
{
    _scale = 1.0;
    _offset = QPointF();
    emit changed();
}

void ScreenViewController::_clamp()
{
    const QPointF c = _center();
    _offset = QPointF(
        _clampAxis(_offset.x(), _viewSize.width(), c.x(), _imageRect.left(), _imageRect.width()),
        _clampAxis(_offset.y(), _viewSize.height(), c.y(), _imageRect.top(), _imageRect.height()));
}

double ScreenViewController::_clampAxis(double t, double viewLen, double half, double start,
                                        double len) const
{
    // Past this test the upper limit exceeds the lower by len * scale - viewLen, which is
    // positive, as std::clamp requires.
    if (viewLen >= len * _scale)
        return 0;  // the zoomed image fits along this axis: centre it
    // With view and image both 1000 long at zoom 2, e is -500 and the pan may run from -500 to
    // 500.
    const double e = half + _scale * (start - half);  // leading edge with no pan
    const double lower = viewLen - len * _scale - e;  // trailing edge on the view's trailing edge
    const double upper = -e;                          // leading edge on the view's leading edge
    return std::clamp(t, lower, upper);
}
