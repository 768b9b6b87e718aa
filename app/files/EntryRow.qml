import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// One row of a pane: icon, name, size or free space, and the row's action
// (send or download). Tapping opens a folder or selects a file; a file row
// can be dragged, the chip under the pointer showing what moves.
Rectangle {
    id: row
    required property int index
    required property string name
    required property string path
    required property bool folderLike
    required property string icon
    required property string secondLine
    required property bool selected
    required property bool hasAction
    required property string actionIcon
    required property string actionTip
    required property bool draggable

    // Whether the row belongs to the local pane (what a drag carries).
    property bool isLocal: false
    // The keyboard's current row while the list has focus.
    property bool current: false
    // The file manager's chip; none where rows are not dragged.
    property Item dragChip: null

    signal tapped()
    signal actionClicked()

    implicitHeight: Math.max(44, texts.implicitHeight + 14)
    radius: 6
    color: selected ? Theme.tint(Theme.primary, 0.14) : mouse.containsMouse ? Theme.tint(Theme.onSurface, 0.05)
                                                                              : "transparent"
    border.width: current ? 1 : 0
    border.color: Theme.primary

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        drag.target: row.draggable && row.dragChip ? row.dragChip : null
        drag.threshold: 8
        onPressed: mouseEvent => {
            if (drag.target) {
                // The chip's top-left corner sits at the pointer.
                const p = mapToItem(row.dragChip.parent, mouseEvent.x, mouseEvent.y)
                row.dragChip.x = p.x
                row.dragChip.y = p.y
                row.dragChip.fromLocal = row.isLocal
                row.dragChip.path = row.path
                row.dragChip.name = row.name
                row.dragChip.icon = row.icon
            }
        }
        // The chip drags while the pointer moves and drops on release.
        onReleased: {
            if (row.dragChip && row.dragChip.dragging) {
                row.dragChip.Drag.drop()
                row.dragChip.dragging = false
            }
        }
        onCanceled: if (row.dragChip) row.dragChip.dragging = false
        onClicked: row.tapped()
        Connections {
            target: mouse.drag
            function onActiveChanged() {
                if (mouse.drag.active && row.dragChip)
                    row.dragChip.dragging = true
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 4
        spacing: 10
        Icon {
            name: row.icon
            size: 22
            color: row.folderLike ? "#E0A526" : Theme.muted
        }
        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 0
            Text {
                objectName: "entryName"
                Layout.fillWidth: true
                text: row.name
                color: Theme.onSurface
                font.pixelSize: 14
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "entrySecondLine"
                Layout.fillWidth: true
                visible: text !== ""
                text: row.secondLine
                color: Theme.muted
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
        IconButton {
            objectName: "entryAction"
            visible: row.hasAction
            implicitWidth: 34
            implicitHeight: 34
            iconSize: 18
            iconName: row.actionIcon
            iconColor: Theme.primary
            tip: row.actionTip
            // A screen reader hears which file it acts on ("Preuzmi racun.pdf").
            Accessible.name: row.actionTip + " " + row.name
            onClicked: row.actionClicked()
        }
    }
}
