#pragma once
// What the touch session bar shows: the zoom as a whole percentage, when the
// zoom buttons are enabled, and the texts of its buttons. The bar
// (MobileSessionBar.qml) binds to these through the `SessionBar` singleton.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// scale × 100 rounded half away from zero, followed by "%".
QString zoomPercentText(double scale);
// Minus: while the zoom is above 1 (with a little tolerance for 1.5 × 2/3).
bool canZoomOut(double scale);
// Plus: while the zoom is below 8.
bool canZoomIn(double scale);

class SessionBarTexts : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SessionBar)
    QML_SINGLETON
    Q_PROPERTY(QString zoomOutTip READ zoomOutTip CONSTANT)
    Q_PROPERTY(QString zoomInTip READ zoomInTip CONSTANT)
    Q_PROPERTY(QString shortcutsTip READ shortcutsTip CONSTANT)
    Q_PROPERTY(double zoomInFactor READ zoomInFactor CONSTANT)
    Q_PROPERTY(double zoomOutFactor READ zoomOutFactor CONSTANT)

public:
    using QObject::QObject;

    QString zoomOutTip() const { return QStringLiteral("Umanji"); }
    QString zoomInTip() const { return QStringLiteral("Uvećaj"); }
    QString shortcutsTip() const { return QStringLiteral("Prečice"); }
    double zoomInFactor() const { return 1.5; }
    double zoomOutFactor() const { return 2.0 / 3.0; }

    Q_INVOKABLE QString zoomText(double scale) const { return zoomPercentText(scale); }
    Q_INVOKABLE bool canZoomOut(double scale) const { return ::canZoomOut(scale); }
    Q_INVOKABLE bool canZoomIn(double scale) const { return ::canZoomIn(scale); }
    Q_INVOKABLE QString keyboardTip(bool open) const
    {
        return open ? QStringLiteral("Sakrij tastaturu") : QStringLiteral("Tastatura");
    }
};
