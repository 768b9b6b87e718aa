import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// The notice of a finished transfer, with its action ("Prikaži") and close.
// A popup of its own above every other one, so that it can be reached while
// the file dialog or the drawer is open (a modal popup blocks what lies
// under it); it never takes the keyboard focus, so keys typed while it shows
// go on to the remote computer. It shares the window's one
// notice area with the snack: a new notice of either kind replaces the one
// shown. A long name is cut in the middle and the text wraps; the tooltip
// and the accessible name hold the whole text.
Popup {
    id: notice
    required property SessionScreenModel session

    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    readonly property real widest: parent ? Math.min(parent.width - 32, 640) : 0
    width: Math.min(widest, noticeRow.implicitWidth + 18)
    // What the text may take of the widest notice, beside its buttons.
    readonly property real textRoom: widest - 18 - (actionButton.visible ? actionButton.implicitWidth + 4 : 0)
                                     - closeButton.implicitWidth - 4
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    z: 100
    padding: 0
    leftPadding: 14
    rightPadding: 4
    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        radius: 8
        color: "#E2E8EC"
    }
    // Shown: the snack gives way; a snack asked for later replaces this.
    onOpened: Snack.clear()
    Connections {
        target: Snack
        function onRequested(text) { notice.session.dismissNotice() }
    }

    contentItem: RowLayout {
        id: noticeRow
        spacing: 4
        Text {
            objectName: "transferNoticeText"
            Layout.fillWidth: true
            // Only a word wider than the notice (a long file name) is cut,
            // in its middle; the rest wraps, so the reason is always read.
            text: Ui.elideLongWords(notice.session.noticeText, font, notice.textRoom)
            color: "#1B2226"
            font.pixelSize: 14
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: notice.session.noticeText
            HoverHandler { id: textHover }
            ToolTip.visible: text !== notice.session.noticeText && textHover.hovered
            ToolTip.delay: 500
            ToolTip.text: notice.session.noticeText
        }
        Button {
            id: actionButton
            objectName: "transferNoticeAction"
            visible: notice.session.noticeActionText !== ""
            text: notice.session.noticeActionText
            flat: true
            focusPolicy: Qt.NoFocus
            font.capitalization: Font.MixedCase
            onClicked: notice.session.noticeAction()
        }
        IconButton {
            id: closeButton
            objectName: "transferNoticeClose"
            iconName: "close"
            iconColor: "#1B2226"
            focusPolicy: Qt.NoFocus
            Accessible.name: "Zatvori"
            onClicked: notice.session.dismissNotice()
        }
    }
}
