#pragma once
// Logic of the shared page components: the status colours, what the
// connection indicator says, the StatRow arrangement and the entries of a
// filter dropdown. Exposed to QML as the singleton `Ui`; the QML components in
// this folder only lay these values out.

#include "core/relay_types.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace StatusColor {
inline const QColor green = QColor::fromRgba(0xFF16A34A);  // online, connected
inline const QColor amber = QColor::fromRgba(0xFFF59E0B);  // in a session, connecting
inline const QColor grey = QColor::fromRgba(0xFF94A3B8);   // offline, not connected
inline const QColor red = QColor::fromRgba(0xFFF44336);    // connection lost, retrying
}  // namespace StatusColor

struct ConnectionLook {
    QString text;
    QColor color;
};

// Label and colour of the connection indicator for each state.
ConnectionLook connectionLook(RelayState state);
// The connection's last error when there is one, else the indicator's text.
QString connectionTooltip(RelayState state, const std::optional<QString>& lastError);

// `text` with every word wider than `width` in `font` cut in its middle to
// fit (a long file name without spaces); other words are left for the text
// to wrap. The full text stays for the tooltip and the screen reader.
QString elideLongWords(const QString& text, const QFont& font, double width);

// Cards per line of a StatRow: all on one line above 900 px, else two.
int statRowColumns(double width, int cardCount);
// Width of one card when `columns` cards share `width` with 12 px gaps.
double statCardWidth(double width, int columns);

class Ui : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QString noFilterLabel READ noFilterLabel CONSTANT)

public:
    using QObject::QObject;

    QColor green() const { return StatusColor::green; }
    QColor amber() const { return StatusColor::amber; }
    QColor grey() const { return StatusColor::grey; }
    QColor red() const { return StatusColor::red; }
    QString noFilterLabel() const { return QStringLiteral("Svi"); }

    Q_INVOKABLE QString connectionText(Relay::State state) const { return connectionLook(state).text; }
    Q_INVOKABLE QColor connectionColor(Relay::State state) const { return connectionLook(state).color; }
    Q_INVOKABLE QString connectionTooltip(Relay::State state, const QString& lastError) const;

    Q_INVOKABLE int statRowColumns(double width, int cardCount) const { return ::statRowColumns(width, cardCount); }
    Q_INVOKABLE double statCardWidth(double width, int columns) const { return ::statCardWidth(width, columns); }

    // Labels of the reporting periods in picker order ("Danas" … "Sve").
    Q_INVOKABLE QStringList periodLabels() const;

    // Entries of a FilterDropdown: "Svi" (no filter, value undefined) and then
    // one entry per item; each entry is {label, value}. A `value` that is not
    // among the items (a filter kept from an earlier list) is still in force,
    // so it gets an entry of its own at the end and the control shows it.
    Q_INVOKABLE QVariantList filterEntries(const QStringList& items, const QVariant& value = QVariant()) const;
    // Index of `value` among the entries; 0 ("Svi") when absent.
    Q_INVOKABLE int filterIndex(const QStringList& items, const QVariant& value) const;

    Q_INVOKABLE QString elideLongWords(const QString& text, const QFont& font, double width) const
    {
        return ::elideLongWords(text, font, width);
    }
};
