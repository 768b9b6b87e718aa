import QtQuick
import QtQuick.Controls
import Remote

// The touch file panel in a side drawer, where the window is too narrow for
// the file dialog; only the session's file button opens it (no swipe from the
// edge). The panel exists while the drawer is open.
Drawer {
    id: filesDrawer

    // The session's transfer engine and what the header shows.
    property QtObject files: null
    property string deviceName
    property string agentVersion

    edge: Qt.RightEdge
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
