#pragma once
// Zoom and pan of the remote screen image inside the remote screen view, and
// the conversions between the view's coordinates and the remote screen's.
//
// Three spaces:
//  - view space: logical pixels of the view's box, origin at its top left;
//  - layout space: where the image sits at zoom 1, inside `imageRect` (the
//    largest rectangle of the image's aspect ratio that fits, centred);
//  - remote space: fractions (0..1) of the remote screen's width and height.
// A layout point l is shown at v = c + offset + scale * (l - c), c being the
// view centre.
//
// Every user change (zoom, pan, reset) emits `changed`, so the view repaints
// and the touch bar's zoom controls follow; `setLayout` does not.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The largest rectangle of the given aspect ratio (width / height) that fits
// in `size`, centred; empty when the size has no area.
QRectF _containRect(const QSizeF& size, double aspect);

// Aspect ratio used for the image: its own when the size is known, else 16/9.
double imageAspect(const QSizeF& imageSize);

class ScreenViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(QPointF offset READ offset NOTIFY changed)
    Q_PROPERTY(QSizeF viewSize READ viewSize NOTIFY changed)
    Q_PROPERTY(QRectF imageRect READ imageRect NOTIFY changed)

public:
    static constexpr double minScale = 1.0;
    static constexpr double maxScale = 8.0;

    explicit ScreenViewController(QObject* parent = nullptr);

    double scale() const { return _scale; }
    QPointF offset() const { return _offset; }
    QSizeF viewSize() const { return _viewSize; }
    QRectF imageRect() const { return _imageRect; }
    QPointF _center() const { return {_viewSize.width() / 2, _viewSize.height() / 2}; }

    // Called by the view at every layout; re-clamps the pan, never notifies.
    void setLayout(const QSizeF& size, const QRectF& rect);

    Q_INVOKABLE QPointF toImagePoint(const QPointF& v) const;
    // Remote point (x, y in 0..1), clamped to the image's edges; (0.5, 0.5)
    // while the image has no area.
    Q_INVOKABLE QPointF toNormalized(const QPointF& v) const;
    // Left and top edges included, right and bottom excluded.
    Q_INVOKABLE bool imageContains(const QPointF& v) const;

    // Keeps the layout point under `focal` in place; zoom stays within 1..8.
    Q_INVOKABLE void zoomAt(const QPointF& focal, double newScale);
    Q_INVOKABLE void zoomBy(double factor);
    // Notifies even when the clamp leaves nothing to move.
    Q_INVOKABLE void panBy(const QPointF& delta);
    Q_INVOKABLE void reset();

    void _clamp();
    double _clampAxis(double t, double viewLen, double half, double start, double len) const;

signals:
    void changed();

private:
    double _scale = 1.0;
    QPointF _offset;
    QSizeF _viewSize{0, 0};
    QRectF _imageRect;
};
