import QtQuick
import QtQuick.Controls
import Remote

// Asks before leaving a session while transfers run.
Dialog {
    required property SessionScreenModel session

    anchors.centerIn: parent
    modal: true
    title: session.leaveTitle
    Label {
        width: parent.width
        text: session.leaveText
        wrapMode: Text.WordWrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: "leaveKeep"
            text: "Nastavi sesiju"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "leaveAnyway"
            text: "Završi ipak"
            flat: true
            font.capitalization: Font.MixedCase
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onAccepted: session._confirmLeave()
}
