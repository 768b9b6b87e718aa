#pragma once
// An SVG image drawn inside a rounded square of its own corner radius, so one
// picture serves every size (the application icon: 10 px corners at 40 px,
// 8 px at 30 and 32 px), whatever corners the picture itself has.

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit RoundedImage(QQuickItem* parent = nullptr);

    // A resource or file path (":/remote/images/app_icon.svg").
    QString source() const { return _source; }
    void setSource(const QString& source);
    qreal radius() const { return _radius; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void radiusChanged();

private:
    QString _source;
    qreal _radius = 0;
};
