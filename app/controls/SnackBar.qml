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
    // The widest the text may be; a word wider than that (a long file name
    // without spaces) is cut in its middle, the rest wraps.
    readonly property real textRoom: Math.min(parent.width - 32, 600) - 32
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
        objectName: "snackText"
        anchors.fill: parent
        anchors.margins: 14
        text: Ui.elideLongWords(bar.text, font, bar.textRoom)
        color: Theme.dark ? "#1B2226" : "#F2F5F7"
        font.pixelSize: 14
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: bar.text
        ToolTip.visible: text !== bar.text && snackHover.hovered
        ToolTip.delay: 500
        ToolTip.text: bar.text
        HoverHandler { id: snackHover }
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
