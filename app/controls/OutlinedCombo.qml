import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Remote

// A ComboBox drawn like an outlined text field: label on the outline and a
// leading icon (size 20). 50 high: the outline starts 6 px down, so the
// label on it stays inside the control and dropdowns line up in a row.
ComboBox {
    id: combo
    property string label
    property string icon: ""
    // Behind the label on the outline: the colour the combo stands on (pages).
    property color labelBackground: Theme.background
    implicitHeight: 50
    topInset: 6
    bottomInset: 0
    topPadding: 6
    bottomPadding: 0
    leftPadding: icon !== "" ? 44 : 12
    font.pixelSize: 14
    flat: true
    focusPolicy: Qt.TabFocus
    Material.foreground: Theme.onSurface
    Accessible.name: label
    Accessible.description: displayText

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
            color: combo.labelBackground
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
