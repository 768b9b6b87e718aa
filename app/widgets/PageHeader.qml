import QtQuick
import QtQuick.Layouts
import Remote

// Bold title with a muted subtitle on the left and the actions (8 px apart) on
// the right; the actions wrap under the titles when the page is narrow.
Item {
    id: header
    property string title
    property string subtitle
    default property alias actions: actionRow.data
    readonly property bool wrapped: width < titles.implicitWidth + actionRow.implicitWidth + 24
    implicitHeight: wrapped ? titles.implicitHeight + 12 + actionRow.implicitHeight
                            : Math.max(titles.implicitHeight, actionRow.implicitHeight)

    ColumnLayout {
        id: titles
        anchors.left: parent.left
        anchors.top: parent.top
        width: header.wrapped ? header.width : header.width - actionRow.implicitWidth - 24
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: header.title
            color: Theme.onSurface
            font.pixelSize: 26
            font.bold: true
            wrapMode: Text.WordWrap
        }
        Text {
            Layout.fillWidth: true
            visible: header.subtitle !== ""
            text: header.subtitle
            color: Theme.muted
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
    }
    Row {
        id: actionRow
        spacing: 8
        x: header.wrapped ? 0 : header.width - width
        y: header.wrapped ? titles.implicitHeight + 12 : Math.max(0, (titles.implicitHeight - height) / 2)
    }
}
