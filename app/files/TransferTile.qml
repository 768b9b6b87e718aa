import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// One transfer as a compact row: the direction arrow in the colour of its
// status, the name, a thin progress bar while it runs, the status line, and
// "Otkaži" or "Prikaži u folderu". Every text comes from the TransfersModel.
Item {
    id: tile
    required property int index
    required property string title
    required property string statusLine
    required property string arrowTip
    required property int tone
    required property bool upload
    required property bool showProgress
    required property bool indeterminate
    required property real progress
    required property bool canCancel
    required property bool canReveal

    signal cancelClicked()
    signal revealClicked()

    implicitHeight: row.implicitHeight + 12

    readonly property color toneColor: tone === 1 ? "#16A34A" : tone === 2 ? Theme.error
                                     : tone === 3 ? "#94A3B8" : Theme.primary

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        Icon {
            id: arrow
            objectName: "transferArrow"
            name: tile.upload ? "arrow_forward" : "arrow_back"
            size: 22
            color: tile.toneColor
            HoverHandler { id: arrowHover }
            ToolTip.visible: tile.arrowTip !== "" && arrowHover.hovered
            ToolTip.delay: 500
            ToolTip.text: tile.arrowTip
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "transferTitle"
                Layout.fillWidth: true
                text: tile.title
                color: Theme.onSurface
                font.pixelSize: 14
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            ProgressBar {
                objectName: "transferProgress"
                Layout.fillWidth: true
                Layout.preferredHeight: 4
                visible: tile.showProgress
                indeterminate: tile.indeterminate
                value: tile.progress
            }
            Text {
                objectName: "transferStatus"
                Layout.fillWidth: true
                text: tile.statusLine
                color: tile.tone === 2 ? Theme.error : Theme.muted
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        IconButton {
            objectName: "transferCancel"
            visible: tile.canCancel
            iconName: "close"
            tip: "Otkaži"
            onClicked: tile.cancelClicked()
        }
        IconButton {
            objectName: "transferReveal"
            visible: tile.canReveal
            iconName: "folder_open"
            tip: "Prikaži u folderu"
            onClicked: tile.revealClicked()
        }
    }
}
