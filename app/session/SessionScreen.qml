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
        // After a shortcut; a menu that is still closing gives the focus
        // back when it has closed (focusRemote).
        onViewFocusRequested: screen.focusRemote()
    }

    // The drawer exists only while the session is live and the window not wide.
    readonly property bool drawerAllowed: m.showDrawer
    onDrawerAllowedChanged: if (!drawerAllowed) filesDrawer.close()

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

    // Keys go to the remote computer: the remote screen view holds the
    // keyboard focus whenever no popup of this page is open and the hidden
    // soft-keyboard field is not in use. Popups call this when they close
    // (a closing popup hands the focus to the window's content).
    function focusRemote() {
        if (_closing || kbField.activeFocus || leaveDialog.visible || filesDialog.visible || filesDrawer.visible
                || topShortcutMenu.visible || touchBar.menuOpen)
            return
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

    header: ToolBar {
        objectName: "sessionTopBar"
        Material.foreground: "white"
        Material.theme: Material.Dark
        implicitHeight: 56
        background: Rectangle { color: "#111827" }

        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 8
            spacing: 6

            IconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                iconColor: "white"
                Accessible.name: "Nazad"
                onClicked: m._leave()
            }
            ColumnLayout {
                // Only what the actions leave: a long name is cut; any script
                // starts at the left.
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.minimumWidth: 0
                spacing: 0
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: m.title
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "sessionSubtitle"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: m.subtitle
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            Pill {
                objectName: "sessionClock"
                visible: m.showClock
                label: m.clockText
                color: "#16A34A"
                icon: "circle"
            }
            IconButton {
                objectName: "shortcutMenuButton"
                visible: m.showShortcutMenu
                iconName: "keyboard"
                iconColor: "white"
                tip: SessionBar.shortcutsTip
                // The open menu stands where the tooltip would: no tooltip over it.
                tipSuppressed: topShortcutMenu.visible
                onClicked: topShortcutMenu.open()
                ShortcutMenu {
                    id: topShortcutMenu
                    objectName: "topShortcutMenu"
                    // The page may be torn down while the menu still exists.
                    y: parent ? parent.height : 0
                    items: m.shortcutMenuItems
                    onChosen: id => m._onShortcut(id)
                    onClosed: screen.focusRemote()
                }
            }
            IconButton {
                objectName: "filesButton"
                visible: m.showFilesButton
                iconName: "folder"
                iconColor: "white"
                tip: "Fajlovi (slanje i preuzimanje)"
                onClicked: m._toggleFiles()
                Rectangle {
                    objectName: "filesBadge"
                    visible: m.activeTransfers > 0
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 2
                    width: Math.max(16, badgeText.implicitWidth + 8)
                    height: 16
                    radius: 8
                    color: "#DC2626"
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: m.activeTransfers
                        color: "white"
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
            Button {
                id: endButton
                objectName: "endButton"
                text: m.endButtonText
                font.capitalization: Font.MixedCase
                focusPolicy: Qt.NoFocus
                leftPadding: 14
                rightPadding: 16
                onClicked: m._leave()
                background: Rectangle {
                    implicitHeight: 36
                    radius: 18
                    color: endButton.down ? "#B91C1C" : endButton.hovered ? "#EF4444" : "#DC2626"
                }
                contentItem: RowLayout {
                    spacing: 6
                    Icon {
                        name: "call_end"
                        size: 18
                        color: "white"
                    }
                    Text {
                        text: endButton.text
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                }
            }
        }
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
                onPictureShown: m._onPictureShown()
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
            EndOverlay {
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

                property bool _resetting: false
                function resetToSentinel() {
                    _resetting = true
                    text = m.sentinel
                    cursorPosition = 1
                    _resetting = false
                }
                onTextChanged: if (!_resetting) m._onKbChanged(text)
                // The send key is Enter; the keyboard stays open.
                onAccepted: {
                    m._submitKb()
                    kbField.forceActiveFocus()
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
            onMenuClosed: screen.focusRemote()
        }
    }

    // The notice of a finished transfer, above the file dialog and drawer too.
    Rectangle {
        objectName: "transferNotice"
        parent: Overlay.overlay
        visible: m.noticeVisible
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
                text: m.noticeText
                color: "#1B2226"
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
            Button {
                objectName: "transferNoticeAction"
                visible: m.noticeActionText !== ""
                text: m.noticeActionText
                flat: true
                focusPolicy: Qt.NoFocus
                font.capitalization: Font.MixedCase
                onClicked: m.noticeAction()
            }
            IconButton {
                iconName: "close"
                iconColor: "#1B2226"
                Accessible.name: "Zatvori"
                onClicked: m.dismissNotice()
            }
        }
    }

    // Leaving while transfers run.
    Dialog {
        id: leaveDialog
        objectName: "leaveDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: m.leaveTitle
        width: Math.min(screen.width - 48, 420)
        Label {
            width: parent.width
            text: m.leaveText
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
        onAccepted: m._confirmLeave()
        onClosed: screen.focusRemote()
    }

    // The file manager as a dialog in wide windows. The view exists while the
    // dialog is open, so its panes list afresh each time and let go when it
    // closes; the transfers go on in the engine.
    Popup {
        id: filesDialog
        objectName: "filesDialog"
        parent: Overlay.overlay
        modal: true
        anchors.centerIn: parent
        width: m.dialogWidth
        height: m.dialogHeight
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: screen.focusRemote()
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
        readonly property int radius: 16
        background: Rectangle {
            radius: filesDialog.radius
            color: Theme.surface
        }
        // The rounded corners clip the content: it keeps clear of the corner
        // arcs (an inset of at least radius·(1 − 1/√2)), and the software
        // renderer the console may run on has no rounded clip.
        contentItem: Item {
            objectName: "filesDialogContent"
            clip: true
            Loader {
                id: fileManagerLoader
                anchors.fill: parent
                anchors.margins: Math.ceil(filesDialog.radius * (1 - Math.SQRT1_2))
                active: filesDialog.visible
                sourceComponent: FileManagerView {
                    files: m.files
                    deviceName: m.title
                    agentVersion: m.deviceVersion
                    onCloseRequested: filesDialog.close()
                }
            }
        }
    }

    // The touch file panel in a side drawer otherwise; only the file button
    // opens it (no swipe from the edge).
    Drawer {
        id: filesDrawer
        objectName: "filesDrawer"
        edge: Qt.RightEdge
        width: m.drawerWidth
        // Torn down after the page when the session closes.
        height: screen ? screen.height : 0
        dragMargin: 0
        onClosed: screen.focusRemote()
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
        contentItem: Item {
            objectName: "filesDrawerContent"
            Loader {
                id: filePanelLoader
                anchors.fill: parent
                active: filesDrawer.visible
                sourceComponent: MobileFilePanel {
                    files: m.files
                    deviceName: m.title
                    agentVersion: m.deviceVersion
                    onCloseRequested: filesDrawer.close()
                }
            }
        }
    }

    // Covers the screen area once the session has ended.
    component EndOverlay: Rectangle {
        id: overlay
        property string message
        property string durationText
        signal back()
        color: Qt.rgba(0, 0, 0, 0.54)

        // Nothing under the overlay reacts any more.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        Pane {
            anchors.centerIn: parent
            width: Math.min(overlay.width - 32, 440)
            padding: 24
            Material.elevation: 6
            Material.background: Theme.surface
            background: Rectangle {
                radius: Theme.cardRadius
                color: Theme.surface
            }
            ColumnLayout {
                width: parent.width
                spacing: 0
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "link_off"
                    size: 44
                    color: "#EF4444"
                }
                Text {
                    Layout.topMargin: 12
                    Layout.fillWidth: true
                    text: "Sesija je prekinuta"
                    color: Theme.onSurface
                    font.pixelSize: 22
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "endMessage"
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    text: overlay.message
                    color: Theme.onSurface
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "endDuration"
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    visible: overlay.durationText !== ""
                    text: overlay.durationText
                    color: Theme.muted
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                }
                Button {
                    id: backButton
                    objectName: "backToList"
                    Layout.topMargin: 18
                    Layout.alignment: Qt.AlignHCenter
                    text: "Nazad na listu"
                    leftPadding: 24
                    rightPadding: 24
                    onClicked: overlay.back()
                    contentItem: Text {
                        text: backButton.text
                        color: Theme.onPrimary
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitHeight: 40
                        radius: 20
                        color: backButton.down ? Qt.darker(Theme.primary, 1.2) : Theme.primary
                    }
                }
            }
        }
    }
}
