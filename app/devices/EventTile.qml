import QtQuick
import QtQuick.Layouts
import Remote

// One event on the time line. `ev` holds the view model's texts:
// {icon, color ("green", "grey", "amber", "primary", "outline"), text,
// time, heading ("" for none)}. Consecutive tiles join their vertical lines.
Item {
    id: t
    property var ev: ({})
    readonly property color tint: ev.color === "green" ? Ui.green
                                : ev.color === "grey" ? Ui.grey
                                : ev.color === "amber" ? Ui.amber
                                : ev.color === "primary" ? Theme.primary
                                : Theme.outline
    readonly property bool hasHeading: (ev.heading || "") !== ""
    implicitHeight: Math.max(48, texts.implicitHeight + 16)

    Item {
        id: line
        width: 36
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 12
        Rectangle {
            width: 2
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: dot.bottom
            anchors.bottom: parent.bottom
            color: Theme.outlineVariant
            opacity: 0.5
        }
        Rectangle {
            id: dot
            y: 6
            width: 28
            height: 28
            radius: 14
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.tint(t.tint, 0.15)
            Icon {
                anchors.centerIn: parent
                name: t.ev.icon || "info"
                size: 16
                color: t.tint
            }
        }
    }

    ColumnLayout {
        id: texts
        anchors.left: line.right
        anchors.leftMargin: 10
        anchors.right: time.left
        anchors.rightMargin: 12
        anchors.top: parent.top
        anchors.topMargin: 8
        spacing: 2
        Text {
            Layout.fillWidth: true
            visible: t.hasHeading
            text: t.ev.heading || ""
            horizontalAlignment: Text.AlignLeft
            color: Theme.onSurface
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            Layout.fillWidth: true
            text: t.ev.text || ""
            horizontalAlignment: Text.AlignLeft
            color: t.hasHeading ? Theme.muted : Theme.onSurface
            font.pixelSize: t.hasHeading ? 12 : 14
            wrapMode: Text.WordWrap
        }
    }

    Text {
        id: time
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.top: parent.top
        anchors.topMargin: 10
        text: t.ev.time || ""
        color: Theme.muted
        font.pixelSize: 12
    }
}
