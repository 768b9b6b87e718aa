import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// One destination of the rail: icon (outlined, filled when selected) in an
// indicator, with the label beside it when the rail is extended (the label is
// the tooltip otherwise). Tab reaches it, arrows move along the rail, Enter
// or Space chooses it.
AbstractButton {
    id: item
    property bool extended: false
    property string label
    property string iconName
    property string selectedIcon
    property bool strokeOutline: false
    property bool selected: false
    implicitWidth: extended ? 196 : 72
    implicitHeight: 48
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.selected: selected
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    ToolTip.visible: !extended && (hovered || visualFocus)
    ToolTip.delay: 500
    ToolTip.text: label

    background: Rectangle {
        visible: item.extended
        radius: 24
        color: item.selected ? Theme.primaryContainer
                             : item.hovered ? Theme.tint(Theme.onSurface, 0.06) : "transparent"
        FocusRing { control: item; cornerRadius: 24 }
    }

    contentItem: Item {
        // Extended: icon and label side by side in a full-width indicator.
        RowLayout {
            visible: item.extended
            anchors.fill: parent
            anchors.leftMargin: 16
            spacing: 14
            NavIcon {
                icon: item.iconName
                selectedIcon: item.selectedIcon
                strokeOutline: item.strokeOutline
                selected: item.selected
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
            id: indicator
            visible: !item.extended
            anchors.centerIn: parent
            width: 56
            height: 32
            radius: 16
            color: item.selected ? Theme.primaryContainer
                                 : item.hovered ? Theme.tint(Theme.onSurface, 0.06) : "transparent"
            NavIcon {
                anchors.centerIn: parent
                icon: item.iconName
                selectedIcon: item.selectedIcon
                strokeOutline: item.strokeOutline
                selected: item.selected
                color: item.selected ? Theme.onPrimaryContainer : Theme.muted
            }
            FocusRing {
                control: item
                cornerRadius: 16
            }
        }
    }
}
