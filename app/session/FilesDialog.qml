import QtQuick
import QtQuick.Controls
import Remote

// The file manager as a dialog in wide windows. The view exists while the
// dialog is open, so its panes list afresh each time and let go when it
// closes; the transfers go on in the engine. It owns the keyboard while open:
// its first control takes the focus, Tab moves on, Escape closes.
Popup {
    id: filesDialog

    // The session's transfer engine and what the header shows.
    property QtObject files: null
    property string deviceName
    property string agentVersion

    modal: true
    focus: true
    anchors.centerIn: parent
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    readonly property int radius: 16
    background: Rectangle {
        radius: filesDialog.radius
        color: Theme.surface
    }
    // The rounded corners clip the content: it keeps clear of the corner
    // arcs (an inset of at least radius·(1 − 1/√2)), and the software
    // renderer the console may run on has no rounded clip.
    // The first control takes the focus quietly (no focus ring or tooltip
    // over the view until the technician presses Tab).
    onOpened: {
        const first = contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.OtherFocusReason)
    }
    contentItem: Item {
        objectName: "filesDialogContent"
        clip: true
        Loader {
            id: fileManagerLoader
            anchors.fill: parent
            anchors.margins: Math.ceil(filesDialog.radius * (1 - Math.SQRT1_2))
            active: filesDialog.visible
            sourceComponent: FileManagerView {
                files: filesDialog.files
                deviceName: filesDialog.deviceName
                agentVersion: filesDialog.agentVersion
                onCloseRequested: filesDialog.close()
            }
        }
    }
}
