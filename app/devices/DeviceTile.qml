import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// One device of the list: monitor icon with its status dot, title (and a
// status Pill when wide), status line, note, and the connect control.
//
// The connect control is anchored to the right edge and the texts get only
// the room left between it and the icon, so a name of any length is cut with
// an ellipsis and never pushes the pill or the button off the tile. Texts are
// laid out left to right whatever their script: a right-to-left note starts
// under the name, not at the far edge.
//
// A tap outside the connect control opens the device's page; a tap on the
// control does only what the control does (nothing while it is disabled).
// From the keyboard the tile is one Tab stop (Enter or Space opens the page)
// and its connect control the next.
Card {
    id: tile
    property var row: ({})
    property bool wide: true
    readonly property bool visualFocus: activeFocus
    signal connectRequested()
    signal tapped()
    implicitHeight: texts.implicitHeight + 24 < 68 ? 68 : texts.implicitHeight + 24

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: row.title || ""
    Accessible.description: (row.statusLabel || "") + " · " + (row.statusText || "")
    Keys.onReturnPressed: tile.tapped()
    Keys.onEnterPressed: tile.tapped()
    Keys.onSpacePressed: tile.tapped()

    FocusRing {
        control: tile
        cornerRadius: Theme.cardRadius
    }

    TapHandler {
        onTapped: eventPoint => {
            const control = tile.wide ? connectButton : connectIconButton
            const p = control.mapFromItem(tile, eventPoint.position)
            if (!control.contains(p))
                tile.tapped()
        }
    }

    Item {
        id: monitor
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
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
                // A tile waiting in the list's pool has no row.
                color: tile.row.statusColor ?? "transparent"
                glow: tile.row.online === true
            }
        }
    }

    Column {
        id: texts
        objectName: "tileTexts"
        anchors.left: monitor.right
        anchors.leftMargin: 14
        anchors.right: connectControl.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, pill.visible ? pill.implicitHeight : 0)
            Text {
                id: title
                objectName: "tileTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (pill.visible ? pill.implicitWidth + 10 : 0))
                text: tile.row.title || ""
                color: Theme.onSurface
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            Pill {
                id: pill
                objectName: "statusPill"
                visible: tile.wide
                x: title.width + 10
                anchors.verticalCenter: parent.verticalCenter
                label: tile.row.statusLabel || ""
                color: tile.row.statusColor || Ui.grey
            }
        }
        Text {
            width: parent.width
            text: tile.row.statusText || ""
            color: Theme.muted
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            objectName: "tileNote"
            width: parent.width
            visible: (tile.row.note || "") !== ""
            text: tile.row.note || ""
            color: Theme.outline
            font.pixelSize: 12
            font.italic: true
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
    }

    Item {
        id: connectControl
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: tile.wide ? connectButton.implicitWidth : connectIconButton.implicitWidth
        height: tile.wide ? connectButton.implicitHeight : connectIconButton.implicitHeight

        RowButton {
            id: connectButton
            objectName: "connectButton"
            anchors.fill: parent
            visible: tile.wide
            enabled: tile.row.canConnect === true
            iconName: "screen_share"
            label: "Poveži se"
            onClicked: tile.connectRequested()
        }
        RowButton {
            id: connectIconButton
            objectName: "connectIconButton"
            anchors.fill: parent
            visible: !tile.wide
            enabled: tile.row.canConnect === true
            iconName: "screen_share"
            tip: "Poveži se"
            onClicked: tile.connectRequested()
        }
    }
}
