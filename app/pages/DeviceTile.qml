import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// One device of the list: monitor icon with its status dot, title (and a
// status Pill when wide), status line, note, and the connect control.
Card {
    id: tile
    property var row: ({})
    property bool wide: true
    signal connectRequested()
    signal tapped()
    implicitHeight: content.implicitHeight + 24

    TapHandler {
        onTapped: tile.tapped()
    }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 14

        Item {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: tile.row.online ? Theme.primaryContainer : Theme.surfaceVariant
                Icon {
                    anchors.centerIn: parent
                    name: "desktop_windows"
                    size: 24
                    color: tile.row.online ? Theme.onPrimaryContainer : Theme.muted
                }
            }
            // The status dot sits on the lower right corner, on a ring of the card's colour.
            Rectangle {
                x: parent.width - width / 2 - 3
                y: parent.height - height / 2 - 3
                width: 18
                height: 18
                radius: 9
                color: Theme.surface
                StatusDot {
                    anchors.centerIn: parent
                    size: 12
                    color: tile.row.statusColor
                    glow: tile.row.online
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    Layout.fillWidth: !tile.wide
                    Layout.maximumWidth: tile.wide ? implicitWidth : -1
                    Layout.minimumWidth: 0
                    Layout.preferredWidth: implicitWidth
                    text: tile.row.title
                    color: Theme.onSurface
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Pill {
                    objectName: "statusPill"
                    visible: tile.wide
                    label: tile.row.statusLabel
                    color: tile.row.statusColor
                }
                Item { Layout.fillWidth: tile.wide }
            }
            Text {
                Layout.fillWidth: true
                text: tile.row.statusText
                color: Theme.muted
                font.pixelSize: 12
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                visible: tile.row.note !== ""
                text: tile.row.note
                color: Theme.outline
                font.pixelSize: 12
                font.italic: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Button {
            id: connectButton
            objectName: "connectButton"
            visible: tile.wide
            enabled: tile.row.canConnect === true
            leftPadding: 14
            rightPadding: 18
            // Drawn here so that a disabled button stays readable in both appearances.
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: connectButton.enabled ? Theme.primary : Theme.tint(Theme.onSurface, 0.08)
            }
            contentItem: RowLayout {
                spacing: 8
                Icon {
                    name: "screen_share"
                    size: 18
                    color: connectButton.enabled ? Theme.onPrimary : Theme.muted
                }
                Text {
                    text: "Poveži se"
                    color: connectButton.enabled ? Theme.onPrimary : Theme.muted
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
            }
            onClicked: tile.connectRequested()
        }
        IconButton {
            objectName: "connectIconButton"
            visible: !tile.wide
            enabled: tile.row.canConnect === true
            filled: true
            iconName: "screen_share"
            tip: "Poveži se"
            onClicked: tile.connectRequested()
        }
    }
}
