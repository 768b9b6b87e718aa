import QtQuick
import Remote

// StatCards on one line when wider than 900 px, else two per line; 12 px gaps.
// `cards`: a list of {label, value, icon, color} (color optional).
Item {
    id: row
    property var cards: []
    readonly property int columns: Ui.statRowColumns(width, cards.length)
    readonly property real cardWidth: Ui.statCardWidth(width, columns)
    readonly property real cardHeight: 76
    readonly property int lines: Math.ceil(cards.length / Math.max(1, columns))
    implicitHeight: lines * cardHeight + Math.max(0, lines - 1) * 12

    Repeater {
        // By count: new figures update the cards in place, not remake them.
        model: row.cards.length
        StatCard {
            required property int index
            readonly property var modelData: row.cards[index] ?? ({})
            x: (index % row.columns) * (row.cardWidth + 12)
            y: Math.floor(index / row.columns) * (row.cardHeight + 12)
            width: row.cardWidth
            height: row.cardHeight
            label: modelData.label
            value: modelData.value
            icon: modelData.icon
            accent: modelData.color !== undefined && modelData.color !== null ? modelData.color : Theme.primary
        }
    }
}
