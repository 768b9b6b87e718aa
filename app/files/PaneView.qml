import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// One pane of the file views over a PaneController: the title with "Gore",
// "Ovaj računar / koren" and "Osveži", the path line, and the drop area with
// the rows, a spinner, the error block or "Folder je prazan".
//
// Keyboard: with the list focused, the arrow keys move through the rows (a
// file row becomes the selection), Enter opens a folder, Backspace goes up.
ColumnLayout {
    id: pane
    required property PaneController controller
    property string title
    property string icon: "computer"
    property bool isLocal: controller ? controller.isLocal : false
    // The file manager's drag chip; none where rows are not dragged.
    property Item dragChip: null
    readonly property alias list: rows

    // The row's action button.
    signal rowAction(int row)
    // A dragged file from the other pane dropped here: its pane and path.
    signal dropped(bool fromLocal, string path)

    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 2
        Icon {
            name: pane.icon
            size: 20
            color: Theme.primary
        }
        Text {
            objectName: "paneTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 6
            text: pane.title
            color: Theme.onSurface
            font.pixelSize: 14
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        IconButton {
            objectName: "paneUp"
            implicitWidth: 34
            implicitHeight: 34
            iconSize: 18
            iconName: "arrow_upward"
            tip: "Gore"
            enabled: pane.controller.canGoUp
            onClicked: pane.controller.goUp()
        }
        IconButton {
            objectName: "paneHome"
            implicitWidth: 34
            implicitHeight: 34
            iconSize: 18
            iconName: pane.isLocal ? "home" : "storage"
            tip: "Ovaj računar / koren"
            onClicked: pane.controller.open("")
        }
        IconButton {
            objectName: "paneRefresh"
            implicitWidth: 34
            implicitHeight: 34
            iconSize: 18
            iconName: "refresh"
            tip: "Osveži"
            enabled: !pane.controller.loading
            onClicked: pane.controller.refresh()
        }
    }

    Text {
        objectName: "panePath"
        Layout.fillWidth: true
        text: pane.controller.pathLine
        color: Theme.muted
        font.pixelSize: 12
        elide: Text.ElideMiddle
        maximumLineCount: 1
        HoverHandler { id: pathHover }
        ToolTip.visible: pane.controller.path !== "" && pathHover.hovered
        ToolTip.delay: 500
        ToolTip.text: pane.controller.path
    }

    Rectangle {
        id: dropFrame
        objectName: "paneDropArea"
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 10
        readonly property bool highlighted: drop.containsDrag && drop.acceptable
        color: highlighted ? Theme.tint(Theme.primary, 0.06) : "transparent"
        border.width: highlighted ? 2 : 0.5
        border.color: highlighted ? Theme.primary : activeFocus ? Theme.primary : Theme.outlineVariant

        // Backspace goes up from the rows and from an empty or failed folder
        // alike; the area takes focus itself while it shows no rows. It stays
        // a Tab stop while it holds the focus (rows that appear take the
        // focus from it first: an item cannot stop being a Tab stop while it
        // has the focus).
        activeFocusOnTab: !rows.visible || activeFocus
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Backspace) {
                pane.controller.goUp()
                event.accepted = true
            }
        }
        TapHandler {
            onTapped: if (!rows.visible) dropFrame.forceActiveFocus()
        }
        // Rows that disappear (a new folder is loading) hand their focus on.
        Connections {
            target: rows
            function onActiveFocusChanged() {
                if (!rows.activeFocus && !rows.visible)
                    dropFrame.forceActiveFocus()
            }
            function onVisibleChanged() {
                if (!rows.visible && rows.activeFocus)
                    dropFrame.forceActiveFocus()
                else if (rows.visible && dropFrame.activeFocus)
                    rows.forceActiveFocus()
            }
        }

        DropArea {
            id: drop
            anchors.fill: parent
            keys: ["remote-file-entry"]
            property bool acceptable: false
            // A file dragged within its own pane is refused.
            onEntered: dragEvent => {
                acceptable = !!dragEvent.source && dragEvent.source.fromLocal !== pane.isLocal
                dragEvent.accepted = acceptable
            }
            onExited: acceptable = false
            onDropped: dragEvent => {
                const ok = acceptable
                acceptable = false
                if (ok && dragEvent.source)
                    pane.dropped(dragEvent.source.fromLocal, dragEvent.source.path)
            }
        }

        BusyIndicator {
            objectName: "paneSpinner"
            anchors.centerIn: parent
            visible: pane.controller.loading
            running: visible
        }

        EmptyState {
            objectName: "paneError"
            anchors.fill: parent
            visible: !pane.controller.loading && pane.controller.hasError
            icon: "folder_off"
            title: "Ne mogu da otvorim folder"
            subtitle: pane.controller.error
            action: Component {
                IconTextButton {
                    objectName: "paneBackToStart"
                    kind: "outlined"
                    text: "Nazad na početak"
                    onClicked: pane.controller.open("")
                }
            }
        }

        EmptyState {
            objectName: "paneEmpty"
            anchors.fill: parent
            visible: !pane.controller.loading && !pane.controller.hasError && pane.controller.isEmpty
            icon: "folder_open"
            title: "Folder je prazan"
        }

        ListView {
            id: rows
            objectName: "paneRows"
            anchors.fill: parent
            anchors.margins: 4
            visible: !pane.controller.loading && !pane.controller.hasError && !pane.controller.isEmpty
            clip: true
            model: pane.controller.entries
            // A long folder scrolls through a pool of rows, not new ones.
            reuseItems: true
            spacing: 1
            activeFocusOnTab: true
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.name: pane.title

            // A new listing starts from the top, with no current row.
            Connections {
                target: pane.controller.entries
                function onModelReset() { rows.currentIndex = -1 }
            }

            function moveTo(i) {
                if (count === 0)
                    return
                currentIndex = Math.max(0, Math.min(count - 1, i))
                positionViewAtIndex(currentIndex, ListView.Contain)
                pane.controller.selectRow(currentIndex)
            }
            Keys.onUpPressed: moveTo(currentIndex < 0 ? 0 : currentIndex - 1)
            Keys.onDownPressed: moveTo(currentIndex + 1)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Home) {
                    moveTo(0)
                    event.accepted = true
                } else if (event.key === Qt.Key_End) {
                    moveTo(count - 1)
                    event.accepted = true
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    if (currentIndex >= 0)
                        pane.controller.activate(currentIndex)
                    event.accepted = true
                }
            }

            delegate: EntryRow {
                width: ListView.view.width
                isLocal: pane.isLocal
                dragChip: pane.dragChip
                current: ListView.isCurrentItem && rows.activeFocus
                onTapped: {
                    // Focus moves to what was tapped.
                    rows.currentIndex = index
                    rows.forceActiveFocus()
                    pane.controller.activate(index)
                }
                onActionClicked: pane.rowAction(index)
            }
        }
    }
}
