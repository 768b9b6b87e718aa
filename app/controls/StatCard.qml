import QtQuick
import QtQuick.Layouts
import Remote

// A number with its label and an icon on a tinted rounded square. On a
// narrow card (two a line on a phone) the icon gives its room to the label,
// and a long label takes a second line rather than being cut.
Card {
    id: card
    property string label
    property string value
    property string icon
    property color accent: Theme.primary
    implicitHeight: 76
    implicitWidth: 220

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 12
        Rectangle {
            visible: card.width >= 180
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 12
            color: Theme.tint(card.accent, 0.14)
            Icon {
                anchors.centerIn: parent
                name: card.icon
                size: 22
                color: card.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Text {
                Layout.fillWidth: true
                text: card.value
                color: Theme.onSurface
                font.pixelSize: 22
                font.bold: true
                // A figure is shrunk to fit a narrow card before it is cut.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 15
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "statLabel"
                Layout.fillWidth: true
                text: card.label
                color: Theme.muted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }
    }
}
