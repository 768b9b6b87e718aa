import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// One destination of the rail: icon (filled when selected) in an indicator,
// with the label beside it when the rail is extended, under it otherwise.
AbstractButton {
    id: item
    property bool extended: false
    property string label
    property string iconName
    property string selectedIcon
    property bool selected: false
    implicitWidth: extended ? 196 : 72
    implicitHeight: extended ? 48 : 48
    hoverEnabled: true
    Accessible.name: label
    ToolTip.visible: !extended && hovered
    ToolTip.delay: 500
    ToolTip.text: label

    background: Rectangle {
        visible: item.extended
        radius: 24
        color: item.selected ? Theme.primaryContainer
                             : item.hovered ? Theme.tint(Theme.onSurface, 0.06) : "transparent"
    }

    contentItem: Item {
        // Extended: icon and label side by side in a full-width indicator.
        RowLayout {
            visible: item.extended
            anchors.fill: parent
            anchors.leftMargin: 16
            spacing: 14
            Icon {
                name: item.selected ? item.selectedIcon : item.iconName
                size: 22
                color: item.selected ? Theme.onPrimaryContainer : Theme.muted
            }
            Text {
                Layout.fillWidth: true
                text: item.label
                color: item.selected ? Theme.onPrimaryContainer : Theme.onSurface
                font.pixelSize: 14
                font.weight: item.selected ? Font.DemiBold : Font.Normal
                elide: Text.ElideRight
            }
        }
        // Compact: the icon alone in a pill-shaped indicator; the label is its tooltip.
        Rectangle {
            visible: !item.extended
            anchors.centerIn: parent
            width: 56
            height: 32
            radius: 16
            color: item.selected ? Theme.primaryContainer
                                 : item.hovered ? Theme.tint(Theme.onSurface, 0.06) : "transparent"
            Icon {
                anchors.centerIn: parent
                name: item.selected ? item.selectedIcon : item.iconName
                size: 22
                color: item.selected ? Theme.onPrimaryContainer : Theme.muted
            }
        }
    }
}
