import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Remote

// The touch file panel of a session (the side drawer): the remote computer's
// pane, whose rows download into the default download folder, the button
// that sends files chosen in the system's open-file dialog into the folder
// open in the pane, and the transfers list.
Rectangle {
    id: panel
    objectName: "mobileFilePanel"
    property QtObject files: null
    property string deviceName
    property string agentVersion
    readonly property alias model: mp
    readonly property alias fileDialog: picker

    signal closeRequested()

    color: Theme.surface

    MobileFilePanelModel {
        id: mp
        objectName: "mobileFilePanelModel"
        files: panel.files
        agentVersion: panel.agentVersion
        onSnack: text => Snack.showSnack(text)
    }

    FileDialog {
        id: picker
        title: "Izaberi fajl za slanje"
        fileMode: FileDialog.OpenFiles
        onAccepted: mp.uploadChosen(selectedFiles)
    }

    UnsupportedAgent {
        anchors.fill: parent
        visible: !mp.remoteSupported
        onCloseRequested: panel.closeRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        visible: mp.remoteSupported
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 6
            Layout.topMargin: 8
            spacing: 10
            Icon {
                name: "folder"
                size: 22
                color: Theme.primary
            }
            Text {
                objectName: "panelTitle"
                Layout.fillWidth: true
                text: "Fajlovi — " + panel.deviceName
                color: Theme.onSurface
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            IconButton {
                objectName: "panelClose"
                iconName: "close"
                tip: "Zatvori"
                onClicked: panel.closeRequested()
            }
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            active: mp.remote !== null
            sourceComponent: PaneView {
                objectName: "panelPane"
                controller: mp.remote
                title: panel.deviceName
                icon: "dns"
                onRowAction: row => mp.downloadRow(row)
            }
        }

        IconTextButton {
            objectName: "sendFromPhone"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            // Clear of the screen's bottom system area.
            Layout.topMargin: 4
            Layout.bottomMargin: 12
            kind: "filled"
            iconName: "upload"
            text: "Pošalji fajl sa telefona"
            onClicked: if (mp.startPick()) picker.open()
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
            visible: transfers.visible
        }
        TransfersView {
            id: transfers
            objectName: "transfersView"
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            files: panel.files
        }
    }
}
