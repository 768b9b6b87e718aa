import QtQuick
import QtQuick.Controls
import Remote

// Single choice among a few labelled segments, without check marks.
Row {
    id: seg
    property var labels: []
    property int currentIndex: 0
    signal activated(int index)
    spacing: -1

    Repeater {
        model: seg.labels
        AbstractButton {
            id: button
            required property string modelData
            required property int index
            readonly property bool selected: seg.currentIndex === index
            implicitHeight: 40
            implicitWidth: caption.implicitWidth + 32
            hoverEnabled: true
            onClicked: {
                seg.currentIndex = index
                seg.activated(index)
            }
            background: Item {
                clip: true
                // Only the outer ends are rounded: a wider rounded shape is cut.
                Rectangle {
                    x: button.index === 0 ? 0 : -20
                    width: parent.width + (button.index === 0 ? 0 : 20)
                           + (button.index === seg.labels.length - 1 ? 0 : 20)
                    height: parent.height
                    radius: button.index === 0 || button.index === seg.labels.length - 1 ? 20 : 0
                    color: button.selected ? Theme.primaryContainer
                                           : button.hovered ? Theme.tint(Theme.onSurface, 0.05) : "transparent"
                    border.width: 1
                    border.color: Theme.outline
                }
                Rectangle {
                    visible: button.index > 0
                    width: 1
                    height: parent.height
                    color: Theme.outline
                }
            }
            contentItem: Text {
                id: caption
                text: button.modelData
                color: button.selected ? Theme.onPrimaryContainer : Theme.onSurface
                font.pixelSize: 14
                font.weight: button.selected ? Font.DemiBold : Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
