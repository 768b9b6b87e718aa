#include "shell/outline_icon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>

OutlineIcon::OutlineIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(_size, _size);
}

void OutlineIcon::setName(const QString& name)
{
    if (name == _name)
        return;
    _name = name;
    _rebuild();
    emit nameChanged();
}

void OutlineIcon::setSize(qreal size)
{
    if (qFuzzyCompare(size, _size))
        return;
    _size = size;
    setImplicitSize(size, size);
    _rebuild();
    emit sizeChanged();
}

void OutlineIcon::setColor(const QColor& color)
{
    if (color == _color)
        return;
    _color = color;
    update();
    emit colorChanged();
}

void OutlineIcon::_rebuild()
{
    // The ligature is shaped like any text, so the glyph's path comes out of
    // the font; the stroke is centred on the edge, and only its half inside
    // the glyph is kept, so the icon keeps its size.
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(qMax(1, qRound(_size)));
    const QFontMetricsF metrics(font);
    const qreal baseline = (_size - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    QPainterPath glyph;
    glyph.addText(QPointF(0, baseline), font, _name);
    glyph.setFillRule(Qt::WindingFill);
    QPainterPathStroker stroker;
    stroker.setWidth(2 * strokeShare * _size);
    stroker.setJoinStyle(Qt::MiterJoin);
    _band = stroker.createStroke(glyph).intersected(glyph);
    update();
}

void OutlineIcon::paint(QPainter* painter)
{
    if (_band.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - _size) / 2, (height() - _size) / 2);
    painter->fillPath(_band, _color);
}
