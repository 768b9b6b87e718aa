import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A modal dialog of the console; what is declared inside it is laid out in a
// column under its title (give each piece `width: parent.width`). Two
// departures from the style's own dialog:
// - the title is laid out with the content: the style's title header beside
//   a wrapping text reports a binding loop on implicitHeight each time the
//   width changes while the dialog is closed (Qt 6.4);
// - no shadow on the software scene graph, which cannot draw the style's
//   elevation effect and then leaves out the dialog's background with it
//   (the text would float over the dimmed page).
Dialog {
    id: dialog
    modal: true
    focus: true
    Material.elevation: body.GraphicsInfo.api === GraphicsInfo.Software ? 0 : 24
    header: Item {}
    contentItem: Column {
        id: body
        spacing: 12
        Label {
            objectName: "dialogTitle"
            width: parent.width
            visible: text !== ""
            text: dialog.title
            wrapMode: Text.WordWrap
            font.bold: true
            font.pixelSize: 16
        }
    }
}
