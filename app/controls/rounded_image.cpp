/*
 * Paints an SVG into an off-screen image and fills a rounded rectangle with that image as a brush.
 * The setters only store the value, request a repaint and notify; the SVG is loaded and rendered
 * again in each paint that has a source and a non-empty box.
 */
#include "controls/rounded_image.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSvgRenderer>

RoundedImage::RoundedImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::setSource(const QString& source)
{
    if (source == _source)
        return;
    _source = source;
    update();
    emit sourceChanged();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, _radius))
        return;
    _radius = radius;
    update();
    emit radiusChanged();
}

void RoundedImage::paint(QPainter* painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty() || _source.isEmpty())
        return;
    // Rendered at the screen's pixel density, then used as the brush of an
    // antialiased rounded square: clipping would leave jagged corners.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The image is sized in device pixels: a 40 x 40 item at a ratio of 1.5 gets 60 x 60.
    QImage picture((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show wherever the SVG draws nothing.
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        QSvgRenderer(_source).render(&p, QRectF(QPointF(0, 0), picture.size()));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, _radius, _radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QBrush brush(picture);
    QTransform scale;
    // The brush counts in image pixels, so it is scaled back: 60 pixels at 1/1.5 cover the 40
    // units of the box.
    scale.scale(1 / dpr, 1 / dpr);
    brush.setTransform(scale);
    painter->fillPath(shape, brush);
}
