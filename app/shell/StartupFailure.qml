import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// Shown instead of the console when it cannot start: what failed, and what
// the technician can do about it. Closing it ends the program (exit code 1).
ApplicationWindow {
    id: win
    objectName: "StartupFailure"
    required property string failure
    required property string remedy

    width: 560
    height: Math.max(260, body.implicitHeight + 48)
    minimumWidth: 320
    visible: true
    title: "Remote Kalmeno"
    color: Theme.background
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    font.family: "Roboto"
    font.capitalization: Font.MixedCase

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        // The icon beside the headline; the headline wraps in the rest of the
        // width (a wrapping text inside a row layout keeps a stale height).
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(headlineIcon.height, headline.implicitHeight)
            Icon {
                id: headlineIcon
                objectName: "headlineIcon"
                name: "error_outline"
                size: 28
                color: Theme.error
            }
            Text {
                id: headline
                objectName: "headline"
                x: headlineIcon.width + 12
                width: parent.width - x
                anchors.verticalCenter: lineCount > 1 ? undefined : headlineIcon.verticalCenter
                text: "Remote Kalmeno ne može da se pokrene"
                color: Theme.onSurface
                font.pixelSize: 20
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "failureText"
            Layout.fillWidth: true
            text: "Razlog: " + win.failure
            color: Theme.onSurface
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "remedyText"
            Layout.fillWidth: true
            text: win.remedy
            color: Theme.muted
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: "Zatvori"
            highlighted: true
            onClicked: win.close()
        }
    }
}
