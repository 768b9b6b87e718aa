import QtQuick
import Remote

// A filled status circle; with `glow`, a soft halo of the colour at 50 %.
Item {
    id: dot
    property color color: Ui.grey
    property real size: 10
    property bool glow: false
    implicitWidth: size
    implicitHeight: size

    // Halo: blur radius 6, spread 1, approximated by rings fading outwards.
    // Four fixed rings shown or hidden: a dot in a reused list row turns its
    // halo on and off without making and destroying items.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            readonly property real grow: 1 + index * 2
            visible: dot.glow
            anchors.centerIn: parent
            width: dot.size + 2 * grow
            height: width
            radius: width / 2
            color: Theme.tint(dot.color, 0.5 * (1 - index / 4) * 0.6)
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: dot.size
        height: dot.size
        radius: dot.size / 2
        color: dot.color
    }
}
