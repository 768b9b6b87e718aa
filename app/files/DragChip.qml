import QtQuick
import QtQuick.Layouts
import Remote

// What follows the pointer while a file is dragged between the panes: a
// small chip in inverted colours with the file's icon and name. It carries
// the pane the drag began in and the file's path.
Rectangle {
    id: chip
    property bool fromLocal: false
    property string path: ""
    property string name: ""
    property string icon: "insert_drive_file"
    property bool dragging: false

    visible: dragging
    width: Math.min(chipRow.implicitWidth + 20, 280)
    height: 30
    radius: 15
    color: Theme.onSurface
    z: 100

    Drag.active: dragging
    Drag.keys: ["remote-file-entry"]
    Drag.hotSpot.x: 0
    Drag.hotSpot.y: 0

    RowLayout {
        id: chipRow
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6
        Icon {
            name: chip.icon
            size: 16
            color: Theme.surface
        }
        Text {
            Layout.fillWidth: true
            text: chip.name
            color: Theme.surface
            font.pixelSize: 13
            elide: Text.ElideMiddle
        }
    }
}
