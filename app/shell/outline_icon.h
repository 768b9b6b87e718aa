#pragma once
// A glyph of the embedded Material icon font drawn as its outline: the inner
// band of the glyph's edge, so that a filled icon reads as the outlined one
// (the navigation shows destinations outlined and fills the selected one).

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class OutlineIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    // Width of the outline as a share of the icon size (2 units of 24).
    static constexpr qreal strokeShare = 2.0 / 24.0;

    explicit OutlineIcon(QQuickItem* parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString& name);
    qreal size() const { return _size; }
    void setSize(qreal size);
    QColor color() const { return _color; }
    void setColor(const QColor& color);

    // The outline band in item coordinates (empty for an unknown glyph).
    QPainterPath band() const { return _band; }

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void sizeChanged();
    void colorChanged();

private:
    void _rebuild();

    QString _name;
    qreal _size = 24;
    QColor _color = Qt::black;
    QPainterPath _band;
};
