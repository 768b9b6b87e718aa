import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// The remote session: the remote screen with its top bar, the touch bar in
// the compact layout, the end overlay, the file dialog (wide) or drawer, and
// the hidden field that reads the on-screen keyboard. Every state and text
// comes from SessionScreenModel; this file only lays them out.
Page {
    id: screen
    objectName: "sessionScreen"

    // The home shell's relay connection and the device of the session.
    required property RelayClient relay
    required property string deviceId

    // Emitted once when the page closes itself (the shell then ends the session).
    signal closed()

    readonly property alias model: m
    readonly property bool keyboardOpen: kbField.activeFocus

    background: Rectangle { color: "#0B0F14" }
    focus: true

    SessionScreenModel {
        id: m
        objectName: "sessionScreenModel"
        relay: screen.relay
        deviceId: screen.deviceId
        windowWidth: screen.width
        windowHeight: screen.height
        onCloseRequested: screen.close()
        onLeaveConfirmationRequested: leaveDialog.open()
        onFilesDialogRequested: filesDialog.open()
        onFilesDrawerRequested: filesDrawer.open()
        onSnack: text => Snack.showSnack(text)
        onKbResetRequested: kbField.resetToSentinel()
        // After a shortcut; a menu that is still open gives the focus back
        // as it starts to close (popupClosing).
        onViewFocusRequested: screen.focusRemote()
    }

    // The drawer exists only while the session is live and the window not wide.
    readonly property bool drawerAllowed: m.showDrawer
    onDrawerAllowedChanged: if (!drawerAllowed) filesDrawer.close()
    // The end of the session closes the file views at once: nothing can be
    // sent or fetched any more.
    readonly property bool sessionEnded: m.ended
    onSessionEndedChanged: if (sessionEnded) {
        filesDialog.close()
        filesDrawer.close()
    }

    property bool _closing: false
    function close() {
        if (_closing)
            return
        _closing = true
        leaveDialog.close()
        filesDialog.close()
        filesDrawer.close()
        closed()
        if (StackView.view)
            StackView.view.pop()
    }

    // Who owns the keyboard: every popup of this page (leave dialog, file
    // dialog, drawer, the two shortcut menus) takes the focus when it opens
    // and sends nothing to the remote computer while open. Opening one
    // releases whatever is held on the remote (the remote screen view sends
    // the release-all when it loses the focus; when the hidden soft-keyboard
    // field had it, the release-all is sent here). When a popup starts to
    // close, the focus goes back at once to where it was before the popup
    // opened: the remote screen view, or the hidden field, so no key typed
    // while the popup fades out is lost.
    readonly property var popups: [leaveDialog, filesDialog, filesDrawer, topBar.shortcutMenu, touchBar.shortcutMenu]
    property bool _kbBeforePopup: false

    function _otherPopupOpen(except) {
        for (const p of popups) {
            if (p && p !== except && p.visible && !p._hiding)
                return true
        }
        return false
    }

    function popupOpening(popup) {
        popup._hiding = false
        if (_otherPopupOpen(popup))
            return
        _kbBeforePopup = kbField.activeFocus
        if (!screenView.activeFocus)
            m.releaseAll()
    }

    function popupClosing(popup) {
        popup._hiding = true
        focusRemote()
    }

    // Keys go to the remote computer: the remote screen view holds the
    // keyboard focus whenever no popup of this page is open and the hidden
    // soft-keyboard field is not in use.
    function focusRemote() {
        if (_closing || kbField.activeFocus || _otherPopupOpen(null))
            return
        if (_kbBeforePopup) {
            _kbBeforePopup = false
            kbField.forceActiveFocus()
            Qt.inputMethod.show()
            return
        }
        screenView.forceActiveFocus()
    }

    // The touch bar's keyboard button: the on-screen keyboard is open exactly
    // while the hidden field has focus.
    function toggleKeyboard() {
        if (kbField.activeFocus) {
            Qt.inputMethod.hide()
            screenView.forceActiveFocus()
        } else {
            kbField.forceActiveFocus()
            Qt.inputMethod.show()
        }
    }

    // Keys that reach the page (the hidden field does not take Escape, for
    // one) go on to the remote computer, and the view takes the focus back.
    // Only the system's back action leaves (it does not close the page by
    // itself); the view lets it through.
    Keys.forwardTo: [screenView]
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Back) {
            event.accepted = true
            m._leave()
        }
    }
    Keys.onReleased: event => {
        if (event.key === Qt.Key_Back)
            event.accepted = true
    }

    header: SessionTopBar {
        id: topBar
        objectName: "sessionTopBar"
        session: m
    }


    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The screen area, layered.
        Item {
            id: screenArea
            objectName: "screenArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // 1. Busy indicator with the waiting text until the first frame.
            Column {
                objectName: "waitingState"
                visible: !m.hasFrame
                anchors.centerIn: parent
                spacing: 16
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    Material.accent: Qt.rgba(1, 1, 1, 0.7)
                }
                Text {
                    objectName: "waitingText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: m.waitingText
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 14
                }
            }

            // ... and the remote screen once a frame is there. The view exists
            // from the start: it takes the frames from the relay itself, and
            // holds the keyboard focus (it draws nothing until its first
            // picture, and the pointer is inert until the first frame).
            RemoteScreenView {
                id: screenView
                objectName: "remoteScreenView"
                anchors.fill: parent
                pointerEnabled: m.hasFrame
                controller: m.view
                relay: screen.relay
                imageSize: m.imageSize
                mode: m.mode
                keyHandler: m
                onFocusLost: m.releaseAll()
                onPictureShown: m._onPictureShown(screenView.shownFrameSize)
            }

            // 2. The gesture hint, once per run; touches pass through it.
            GestureHint {
                objectName: "gestureHint"
                visible: m.hintVisible
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 10
            }

            // 3. Why the session ended.
            SessionEndOverlay {
                objectName: "endOverlay"
                anchors.fill: parent
                visible: m.ended
                message: m.endMessage
                durationText: m.durationText
                onBack: screen.close()
            }

            // 4. The hidden field that reads the on-screen keyboard: one pixel,
            // transparent, untouchable, always holding the sentinel.
            TextInput {
                id: kbField
                objectName: "softKeyboardField"
                x: 0
                y: 0
                z: -1
                width: 1
                height: 1
                opacity: 0
                text: m.sentinel
                cursorPosition: 1
                activeFocusOnPress: false
                selectByMouse: false
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                                  | Qt.ImhPreferLatin
                EnterKey.type: Qt.EnterKeySend

                // Only text the keyboard inserts or deletes is sent: a move of
                // the cursor or a selection (arrow keys, a tap, select-all) is
                // undone silently, so the next letter lands after the
                // sentinel and is not read as a deletion.
                property bool _resetting: false
                function resetToSentinel() {
                    _resetting = true
                    text = m.sentinel
                    cursorPosition = 1
                    _resetting = false
                }
                function _keepCursor() {
                    if (_resetting || text !== m.sentinel || preeditText !== "")
                        return
                    if (cursorPosition !== 1 || selectionStart !== selectionEnd) {
                        _resetting = true
                        deselect()
                        cursorPosition = 1
                        _resetting = false
                    }
                }
                onTextChanged: if (!_resetting) m._onKbChanged(text)
                onCursorPositionChanged: _keepCursor()
                onSelectionStartChanged: _keepCursor()
                onSelectionEndChanged: _keepCursor()
                // The send key is Enter: one tap of Enter on the remote, taken
                // here so that it neither reaches the page (which would send it
                // again) nor ends the field's editing; the keyboard stays open.
                Keys.onPressed: event => {
                    switch (event.key) {
                    case Qt.Key_Return:
                    case Qt.Key_Enter:
                        m._submitKb()
                        event.accepted = true
                        break
                    case Qt.Key_Left:
                    case Qt.Key_Right:
                    case Qt.Key_Home:
                    case Qt.Key_End:
                        event.accepted = true
                        break
                    }
                }
            }
        }

        MobileSessionBar {
            id: touchBar
            objectName: "mobileSessionBar"
            Layout.fillWidth: true
            visible: m.showTouchBar
            controller: m.view
            mode: m.mode
            keyboardOpen: screen.keyboardOpen
            shortcutItems: m.shortcutMenuItems
            onModeChosen: mode => m._setMode(mode)
            onKeyboardToggled: screen.toggleKeyboard()
            onShortcutChosen: id => m._onShortcut(id)
        }
    }

    // The notice of a finished transfer, above the file dialog and drawer too.
    TransferNotice {
        objectName: "transferNotice"
        parent: Overlay.overlay
        visible: m.noticeVisible
        session: m
    }

    // The two shortcut menus hand the focus on like the dialogs.
    Connections {
        target: topBar.shortcutMenu
        function onAboutToShow() { screen.popupOpening(topBar.shortcutMenu) }
        function onAboutToHide() { screen.popupClosing(topBar.shortcutMenu) }
    }
    Connections {
        target: touchBar.shortcutMenu
        function onAboutToShow() { screen.popupOpening(touchBar.shortcutMenu) }
        function onAboutToHide() { screen.popupClosing(touchBar.shortcutMenu) }
    }

    // Leaving while transfers run.
    LeaveDialog {
        id: leaveDialog
        objectName: "leaveDialog"
        parent: Overlay.overlay
        width: Math.min(screen.width - 48, 420)
        session: m
        property bool _hiding: false
        onAboutToShow: screen.popupOpening(leaveDialog)
        onAboutToHide: screen.popupClosing(leaveDialog)
    }

    // The file manager as a dialog in wide windows.
    FilesDialog {
        id: filesDialog
        objectName: "filesDialog"
        parent: Overlay.overlay
        width: m.dialogWidth
        height: m.dialogHeight
        files: m.files
        deviceName: m.title
        agentVersion: m.deviceVersion
        property bool _hiding: false
        onAboutToShow: screen.popupOpening(filesDialog)
        onAboutToHide: screen.popupClosing(filesDialog)
    }

    // The touch file panel in a side drawer otherwise; only the file button
    // opens it (no swipe from the edge).
    FilesDrawer {
        id: filesDrawer
        objectName: "filesDrawer"
        width: m.drawerWidth
        // Torn down after the page when the session closes.
        height: screen ? screen.height : 0
        files: m.files
        deviceName: m.title
        agentVersion: m.deviceVersion
        property bool _hiding: false
        onAboutToShow: screen.popupOpening(filesDrawer)
        onAboutToHide: screen.popupClosing(filesDrawer)
    }
}
