import QtQuick
import QtQuick.Layouts
import Remote

// A centred icon, title, optional subtitle and optional action: for empty
// lists, failed loads and a missing connection.
Item {
    id: es
    property string icon: "inbox"
    property string title
    property string subtitle: ""
    property Component action: null
    implicitHeight: col.implicitHeight + 48
    implicitWidth: 320

    ColumnLayout {
        id: col
        anchors.centerIn: parent
        width: Math.min(es.width - 32, 480)
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: es.icon
            size: 56
            color: Theme.outline
        }
        Text {
            Layout.fillWidth: true
            text: es.title
            color: Theme.onSurface
            font.pixelSize: 18
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            visible: es.subtitle !== ""
            text: es.subtitle
            color: Theme.muted
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Loader {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            active: es.action !== null
            sourceComponent: es.action
        }
    }
}
