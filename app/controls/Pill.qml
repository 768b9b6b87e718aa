import QtQuick
import Remote

// A capsule with a status colour: icon (or an 8 px dot), 6 px gap, label.
Item {
    id: pill
    property string label
    property color color: Ui.grey
    property string icon: ""
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 26

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.tint(pill.color, 0.14)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.icon !== ""
            name: pill.icon
            size: 14
            color: pill.color
        }
        StatusDot {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.icon === ""
            size: 8
            color: pill.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            color: pill.color
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
