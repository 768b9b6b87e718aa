import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// The list of uploads and downloads under the file views: "Prenosi", "Očisti
// završene" once something has ended, and one TransferTile per transfer,
// newest first, in a list at most 200 tall. Empty, it takes no space.
ColumnLayout {
    id: tv
    // The session's FileTransferManager.
    property QtObject files: null
    readonly property alias model: transfers

    spacing: 0
    visible: transfers.count > 0

    TransfersModel {
        id: transfers
        objectName: "transfersModel"
        files: tv.files
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 8
        Layout.topMargin: 4
        Text {
            Layout.fillWidth: true
            text: "Prenosi"
            color: Theme.onSurface
            font.pixelSize: 14
            font.bold: true
        }
        Button {
            objectName: "clearFinished"
            visible: transfers.hasFinished
            text: "Očisti završene"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: transfers.clearFinished()
        }
    }

    ListView {
        id: list
        objectName: "transfersList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 200)
        clip: true
        // No highlight to glide after the current row (it would draw every
        // frame while a big change moves that row far away).
        highlightFollowsCurrentItem: false
        model: transfers
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: TransferTile {
            width: ListView.view.width
            onCancelClicked: transfers.cancel(index)
            onRevealClicked: transfers.reveal(index)
        }
    }
}
