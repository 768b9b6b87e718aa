import QtQuick
import QtQuick.Layouts
import Remote

// One session as a list item. `tile` holds the texts the view model made:
// {title, subtitle, duration, pill, active}.
Item {
    id: t
    property var tile: ({})
    implicitHeight: Math.max(56, col.implicitHeight + 20)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 14
        Icon {
            name: t.tile.active ? "play_circle" : "check_circle"
            size: 22
            color: t.tile.active ? Ui.amber : Theme.primary
        }
        ColumnLayout {
            id: col
            // Only what the icon and the duration leave: a long device name
            // is cut, never pushing the duration off the row.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: t.tile.title || ""
                horizontalAlignment: Text.AlignLeft
                color: Theme.onSurface
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                text: t.tile.subtitle || ""
                color: Theme.muted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Pill {
            visible: t.tile.active === true
            label: t.tile.pill || ""
            color: Ui.amber
        }
        Text {
            visible: t.tile.active !== true
            text: t.tile.duration || ""
            color: Theme.onSurface
            font.pixelSize: 14
            font.bold: true
        }
    }
}
