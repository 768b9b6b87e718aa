import QtQuick
import QtQuick.Controls
import Remote

// The touch file panel in a side drawer, where the window is too narrow for
// the file dialog; only the session's file button opens it (no swipe from the
// edge). The panel exists while the drawer is open. It owns the keyboard while
// open: its first control takes the focus, Tab moves on, Escape closes.
Drawer {
    id: filesDrawer

    // The session's transfer engine and what the header shows.
    property QtObject files: null
    property string deviceName
    property string agentVersion

    edge: Qt.RightEdge
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The first control takes the focus quietly (no focus ring or tooltip
    // over the view until the technician presses Tab).
    onOpened: {
        const first = contentItem.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.OtherFocusReason)
    }
    dragMargin: 0
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    contentItem: Item {
        objectName: "filesDrawerContent"
        Loader {
            id: filePanelLoader
            anchors.fill: parent
            active: filesDrawer.visible
            sourceComponent: MobileFilePanel {
                files: filesDrawer.files
                deviceName: filesDrawer.deviceName
                agentVersion: filesDrawer.agentVersion
                onCloseRequested: filesDrawer.close()
            }
        }
    }
}
