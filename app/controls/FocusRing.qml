import QtQuick
import Remote

// The keyboard focus ring: a 2 px primary outline around its parent, shown
// only while `control` has focus from the keyboard (Tab, arrows), not after a
// click.
Rectangle {
    property Item control: parent
    property real gap: 2
    property real cornerRadius: 8
    anchors.fill: parent
    anchors.margins: -gap
    radius: cornerRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    visible: control !== null && control.visualFocus === true
    z: 10
}
