import QtQuick
import QtQuick.Controls
import Remote

// Asks before leaving a session while transfers run. It owns the keyboard
// while open: "Nastavi sesiju" has the focus first, Tab moves between the two
// buttons, Enter or Space presses the focused one, Escape keeps the session.
AppDialog {
    id: dialog
    required property SessionScreenModel session

    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape
    title: session.leaveTitle
    Label {
        objectName: "leaveText"
        width: parent.width
        text: dialog.session.leaveText
        wrapMode: Text.WordWrap
    }
    footer: DialogButtonBox {
        Button {
            id: keepButton
            objectName: "leaveKeep"
            text: "Nastavi sesiju"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
        Button {
            objectName: "leaveAnyway"
            text: "Završi ipak"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }
    onOpened: keepButton.forceActiveFocus(Qt.TabFocusReason)
    onAccepted: session._confirmLeave()
}
