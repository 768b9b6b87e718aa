import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// The top bar: (narrow only) icon and title, connection indicator, and the
// signed-in technician's badge; a thin line under it.
Rectangle {
    id: bar
    property bool narrow: false
    property HomeShellModel model
    implicitHeight: 60
    color: Theme.background

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.narrow ? 12 : 24
        anchors.rightMargin: bar.narrow ? 12 : 24
        spacing: 12

        AppIcon {
            visible: bar.narrow
            size: 30
            radius: 8
        }
        Text {
            visible: bar.narrow
            text: "Remote Kalmeno"
            color: Theme.onSurface
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 40
        }
        Item {
            visible: !bar.narrow
            Layout.fillWidth: true
        }
        ConnectionPill {
            relay: bar.model ? bar.model.relay : null
        }
        Rectangle {
            objectName: "technicianBadge"
            visible: bar.model && bar.model.badge !== ""
            implicitWidth: 30
            implicitHeight: 30
            radius: 15
            color: Theme.primary
            Text {
                anchors.centerIn: parent
                text: bar.model ? bar.model.badge : ""
                color: Theme.onPrimary
                font.pixelSize: 14
                font.bold: true
            }
            HoverHandler { id: badgeHover }
            ToolTip.visible: badgeHover.hovered
            ToolTip.delay: 500
            ToolTip.text: bar.model ? bar.model.badgeTooltip : ""
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.outlineVariant
    }
}
