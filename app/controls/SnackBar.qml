import QtQuick
import QtQuick.Controls
import Remote

// The one floating snack bar of the window; listens to Snack.showSnack.
Rectangle {
    id: bar
    property string text: ""
    property int displayMs: 4000
    readonly property bool showing: opacity > 0 && text !== ""
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, label.implicitWidth + 32, 600)
    height: label.implicitHeight + 28
    radius: 8
    color: Theme.dark ? "#E2E8EC" : "#2B3237"
    opacity: 0
    visible: opacity > 0
    z: 1000

    Behavior on opacity { NumberAnimation { duration: 150 } }

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 14
        text: bar.text
        color: Theme.dark ? "#1B2226" : "#F2F5F7"
        font.pixelSize: 14
        // A long name without spaces breaks where it must instead of
        // running out of the bar.
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Timer {
        id: hideTimer
        interval: bar.displayMs
        onTriggered: bar.opacity = 0
    }
    Connections {
        target: Snack
        function onRequested(text) {
            bar.text = text
            bar.opacity = 1
            hideTimer.restart()
        }
        function onCleared() {
            hideTimer.stop()
            bar.opacity = 0
        }
    }
}
