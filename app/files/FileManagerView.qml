import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// The desktop file manager of a session: the technician's computer on the
// left, the remote computer on the right, "Pošalji" / "Preuzmi" between them,
// and the transfers list underneath. Files move by dragging a row onto the
// other pane, by a row's arrow button, or by selecting and pressing the
// middle bar's button. State and rules live in FileManagerModel.
Rectangle {
    id: view
    objectName: "fileManagerView"
    // The session's FileTransferManager, the device's title and agent version.
    property QtObject files: null
    property string deviceName
    property string agentVersion
    readonly property alias model: fm

    signal closeRequested()

    color: Theme.surface

    FileManagerModel {
        id: fm
        objectName: "fileManagerModel"
        files: view.files
        agentVersion: view.agentVersion
        onSnack: text => Snack.showSnack(text)
    }

    UnsupportedAgent {
        anchors.fill: parent
        visible: !fm.remoteSupported
        onCloseRequested: view.closeRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        visible: fm.remoteSupported
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 10
            Layout.topMargin: 8
            Layout.bottomMargin: 4
            spacing: 10
            Icon {
                name: "folder"
                size: 22
                color: Theme.primary
            }
            Text {
                text: "Fajlovi"
                color: Theme.onSurface
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                Layout.fillWidth: true
                text: "— prevuci fajl ili izaberi pa klikni strelicu"
                color: Theme.muted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "fileManagerClose"
                iconName: "close"
                tip: "Zatvori"
                onClicked: view.closeRequested()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outlineVariant
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            spacing: 0

            Loader {
                id: localLoader
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                active: fm.local !== null
                sourceComponent: PaneView {
                    objectName: "localPane"
                    controller: fm.local
                    title: "Moj računar"
                    icon: "desktop_windows"
                    dragChip: chip
                    onRowAction: row => fm.localRowAction(row)
                    onDropped: (fromLocal, path) => fm.drop(true, fromLocal, path)
                }
            }

            // The middle bar: send the local selection, download the remote one.
            ColumnLayout {
                objectName: "middleBar"
                Layout.preferredWidth: 152
                Layout.minimumWidth: 152
                Layout.maximumWidth: 152
                Layout.fillHeight: true
                spacing: 12
                Item { Layout.fillHeight: true }
                IconTextButton {
                    objectName: "sendButton"
                    Layout.alignment: Qt.AlignHCenter
                    kind: "filled"
                    iconName: "arrow_forward"
                    text: "Pošalji"
                    enabled: fm.canSend
                    onClicked: fm.sendSelected()
                }
                IconTextButton {
                    objectName: "downloadButton"
                    Layout.alignment: Qt.AlignHCenter
                    kind: "outlined"
                    iconName: "arrow_back"
                    text: "Preuzmi"
                    enabled: fm.canDownload
                    onClicked: fm.downloadSelected()
                }
                Item { Layout.fillHeight: true }
            }

            Loader {
                id: remoteLoader
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                active: fm.remote !== null
                sourceComponent: PaneView {
                    objectName: "remotePane"
                    controller: fm.remote
                    title: view.deviceName
                    icon: "dns"
                    dragChip: chip
                    onRowAction: row => fm.remoteRowAction(row)
                    onDropped: (fromLocal, path) => fm.drop(false, fromLocal, path)
                }
            }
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
            files: view.files
        }
    }

    // Follows the pointer while a file is dragged from one pane to the other.
    DragChip {
        id: chip
        objectName: "dragChip"
    }
}
