import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// Covers the screen area once the session has ended.
Rectangle {
    id: overlay
    property string message
    property string durationText
    signal back()
    color: Qt.rgba(0, 0, 0, 0.54)

    // Nothing under the overlay reacts any more.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    Pane {
        anchors.centerIn: parent
        width: Math.min(overlay.width - 32, 440)
        padding: 24
        Material.elevation: 6
        Material.background: Theme.surface
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.surface
        }
        ColumnLayout {
            width: parent.width
            spacing: 0
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "link_off"
                size: 44
                color: "#EF4444"
            }
            Text {
                Layout.topMargin: 12
                Layout.fillWidth: true
                text: "Sesija je prekinuta"
                color: Theme.onSurface
                font.pixelSize: 22
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "endMessage"
                Layout.topMargin: 6
                Layout.fillWidth: true
                text: overlay.message
                color: Theme.onSurface
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "endDuration"
                Layout.topMargin: 6
                Layout.fillWidth: true
                visible: overlay.durationText !== ""
                text: overlay.durationText
                color: Theme.muted
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
            }
            Button {
                id: backButton
                objectName: "backToList"
                Layout.topMargin: 18
                Layout.alignment: Qt.AlignHCenter
                text: "Nazad na listu"
                leftPadding: 24
                rightPadding: 24
                onClicked: overlay.back()
                contentItem: Text {
                    text: backButton.text
                    color: Theme.onPrimary
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: backButton.down ? Qt.darker(Theme.primary, 1.2) : Theme.primary
                }
            }
        }
    }
}
