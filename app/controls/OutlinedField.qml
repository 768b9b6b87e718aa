import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// A dense outlined text field: label on the outline, leading icon, optional
// trailing buttons, and a helper or error line under it.
ColumnLayout {
    id: field
    property string label
    property string placeholder: ""
    property string helperText: ""
    property string errorText: ""
    property string leadingIcon: ""
    property alias text: input.text
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    default property alias trailing: trailingRow.data
    signal accepted()
    spacing: 4

    Item {
        Layout.fillWidth: true
        Layout.topMargin: field.label !== "" ? 6 : 0
        implicitHeight: 44

        Rectangle {
            id: frame
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: input.activeFocus ? 2 : 1
            border.color: field.errorText !== "" ? Theme.error
                        : input.activeFocus ? Theme.primary : Theme.outline
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            spacing: 10
            Icon {
                visible: field.leadingIcon !== ""
                name: field.leadingIcon
                size: 20
                color: Theme.muted
            }
            TextField {
                id: input
                Layout.fillWidth: true
                Layout.fillHeight: true
                placeholderText: field.placeholder
                placeholderTextColor: Theme.muted
                color: Theme.onSurface
                font.pixelSize: 14
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                background: null
                selectByMouse: true
                Accessible.name: field.label !== "" ? field.label : field.placeholder
                onAccepted: field.accepted()
            }
            Row {
                id: trailingRow
                Layout.alignment: Qt.AlignVCenter
            }
        }
        // The label sits on the outline, over a patch of the surface colour.
        Rectangle {
            visible: field.label !== ""
            x: 10
            y: -height / 2
            width: labelText.implicitWidth + 8
            height: labelText.implicitHeight
            color: Theme.surface
            Text {
                id: labelText
                anchors.centerIn: parent
                text: field.label
                font.pixelSize: 12
                color: field.errorText !== "" ? Theme.error : input.activeFocus ? Theme.primary : Theme.muted
            }
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        visible: text !== ""
        text: field.errorText !== "" ? field.errorText : field.helperText
        color: field.errorText !== "" ? Theme.error : Theme.muted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
