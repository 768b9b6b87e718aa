import QtQuick
import QtQuick.Layouts
import Remote

// Bold title with a muted subtitle on the left and the actions (8 px apart) on
// the right; the actions wrap under the titles when the page is narrow, and
// onto further lines when even the whole width cannot hold them.
Item {
    id: header
    property string title
    property string subtitle
    default property alias actions: actionFlow.data
    // The actions side by side on one line.
    readonly property real actionsWidth: {
        let w = 0, n = 0
        for (let i = 0; i < actionFlow.children.length; ++i) {
            const c = actionFlow.children[i]
            if (!c.visible)
                continue
            w += c.width
            ++n
        }
        return n > 0 ? w + actionFlow.spacing * (n - 1) : 0
    }
    readonly property bool wrapped: width < titles.implicitWidth + actionsWidth + 24
    implicitHeight: wrapped ? titles.implicitHeight + 12 + actionFlow.implicitHeight
                            : Math.max(titles.implicitHeight, actionFlow.implicitHeight)

    ColumnLayout {
        id: titles
        anchors.left: parent.left
        anchors.top: parent.top
        width: header.wrapped ? header.width : header.width - header.actionsWidth - 24
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: header.title
            color: Theme.onSurface
            font.pixelSize: 26
            font.bold: true
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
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
    Flow {
        id: actionFlow
        spacing: 8
        width: header.wrapped ? header.width : header.actionsWidth
        x: header.wrapped ? 0 : header.width - width
        y: header.wrapped ? titles.implicitHeight + 12 : Math.max(0, (titles.implicitHeight - height) / 2)
    }
}
