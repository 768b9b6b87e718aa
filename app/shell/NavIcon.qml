import QtQuick
import Remote

// A destination's icon: outlined, filled once selected. Glyphs the icon font
// has only filled are drawn as their outline (`strokeOutline`).
Item {
    id: ni
    property string icon
    property string selectedIcon
    property bool strokeOutline: false
    property bool selected: false
    property real size: 22
    property color color: Theme.muted
    implicitWidth: size
    implicitHeight: size

    Icon {
        objectName: "filledIcon"
        anchors.centerIn: parent
        visible: ni.selected || !ni.strokeOutline
        name: ni.selected ? ni.selectedIcon : ni.icon
        size: ni.size
        color: ni.color
    }
    OutlineIcon {
        objectName: "outlineIcon"
        anchors.centerIn: parent
        width: ni.size
        height: ni.size
        visible: !ni.selected && ni.strokeOutline
        name: ni.icon
        size: ni.size
        color: ni.color
    }
}
