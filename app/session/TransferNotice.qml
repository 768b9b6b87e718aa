import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// The notice of a finished transfer, with its action ("Prikaži") and close.
Rectangle {
    required property SessionScreenModel session

    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, noticeRow.implicitWidth + 28, 640)
    height: noticeRow.implicitHeight + 16
    radius: 8
    color: "#E2E8EC"
    z: 999
    RowLayout {
        id: noticeRow
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 4
        spacing: 4
        Text {
            objectName: "transferNoticeText"
            Layout.fillWidth: true
            text: session.noticeText
            color: "#1B2226"
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        Button {
            objectName: "transferNoticeAction"
            visible: session.noticeActionText !== ""
            text: session.noticeActionText
            flat: true
            focusPolicy: Qt.NoFocus
            font.capitalization: Font.MixedCase
            onClicked: session.noticeAction()
        }
        IconButton {
            iconName: "close"
            iconColor: "#1B2226"
            Accessible.name: "Zatvori"
            onClicked: session.dismissNotice()
        }
    }
}
