import QtQuick
import QtQuick.Controls
import Remote

// A multi-line outlined text field whose label stays on the outline whatever
// it holds (a placeholder would vanish with the first letter). Shows up to
// `lines` lines and scrolls beyond them.
Item {
    id: area
    property string label
    property alias text: input.text
    property alias input: input
    property int lines: 3
    implicitHeight: 6 + frameHeight
    readonly property real frameHeight: Math.ceil(metrics.height) * lines + 24

    FontMetrics {
        id: metrics
        font: input.font
    }

    Rectangle {
        id: frame
        y: 6
        width: parent.width
        height: area.frameHeight
        radius: 6
        color: "transparent"
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? Theme.primary : Theme.outline

        ScrollView {
            anchors.fill: parent
            anchors.margins: 2
            TextArea {
                id: input
                wrapMode: TextEdit.Wrap
                color: Theme.onSurface
                font.pixelSize: 14
                leftPadding: 10
                rightPadding: 10
                topPadding: 10
                bottomPadding: 10
                background: null
                selectByMouse: true
                Accessible.name: area.label
            }
        }
    }
    // The label on the outline, over a patch of the dialog's colour.
    Rectangle {
        visible: area.label !== ""
        x: 10
        y: 6 - height / 2
        width: caption.implicitWidth + 8
        height: caption.implicitHeight
        color: Theme.surface
        Text {
            id: caption
            anchors.centerIn: parent
            text: area.label
            font.pixelSize: 12
            color: input.activeFocus ? Theme.primary : Theme.muted
        }
    }
}
