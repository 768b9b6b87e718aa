import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Remote

// A ComboBox drawn like an outlined text field: label on the outline and a
// leading icon (size 20).
ComboBox {
    id: combo
    property string label
    property string icon: ""
    implicitHeight: 44
    topInset: 0
    bottomInset: 0
    leftPadding: icon !== "" ? 44 : 12
    font.pixelSize: 14
    flat: true
    Material.foreground: Theme.onSurface
    y: 6

    background: Rectangle {
        radius: 6
        color: "transparent"
        border.width: combo.activeFocus ? 2 : 1
        border.color: combo.activeFocus ? Theme.primary : Theme.outline
        Icon {
            visible: combo.icon !== ""
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: combo.icon
            size: 20
            color: Theme.muted
        }
        Rectangle {
            visible: combo.label !== ""
            x: 10
            y: -height / 2
            width: caption.implicitWidth + 8
            height: caption.implicitHeight
            color: Theme.surface
            Text {
                id: caption
                anchors.centerIn: parent
                text: combo.label
                font.pixelSize: 12
                color: combo.activeFocus ? Theme.primary : Theme.muted
            }
        }
    }
}
