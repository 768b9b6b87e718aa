import QtQuick
import QtQuick.Layouts
import Remote

// The gesture hint shown once per run over the remote image: how a finger is
// read. It takes no input; touches pass through to the image below.
Rectangle {
    id: hint
    implicitWidth: rows.implicitWidth + 24
    implicitHeight: rows.implicitHeight + 24
    radius: 12
    color: Qt.rgba(0, 0, 0, 0.78)
    enabled: false

    readonly property var entries: [
        {icon: "touch_app", text: "Dodir = klik"},
        {icon: "ads_click", text: "Dupli dodir = dupli klik (otvara folder)"},
        {icon: "back_hand", text: "Dugi pritisak = desni klik"},
        {icon: "zoom_in", text: "Dva prsta = zum i pomeranje ekrana"}
    ]

    ColumnLayout {
        id: rows
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0
        Repeater {
            model: hint.entries
            RowLayout {
                required property var modelData
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                spacing: 8
                Icon {
                    name: modelData.icon
                    size: 16
                    color: "#93C5FD"
                }
                Text {
                    Layout.fillWidth: true
                    text: modelData.text
                    color: "white"
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
