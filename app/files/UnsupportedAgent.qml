import QtQuick
import Remote

// The whole file view for an agent older than 1.1: a close button and the
// notice that file transfer needs a newer agent. No pane is shown.
Item {
    id: ua
    signal closeRequested()

    IconButton {
        objectName: "unsupportedClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        iconName: "close"
        tip: "Zatvori"
        onClicked: ua.closeRequested()
    }
    EmptyState {
        objectName: "unsupportedAgent"
        anchors.fill: parent
        anchors.topMargin: 48
        icon: "system_update"
        title: "Na ovom računaru je stara verzija agenta"
        subtitle: "Prenos fajlova radi od verzije 1.1. Instaliraj novi agent na ovaj računar."
    }
}
