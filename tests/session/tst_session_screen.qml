import QtQuick
import QtQuick.Controls
import QtTest
import Remote

// The session screen at the three widths that change its layout: 400
// (compact: "Kraj", touch bar, drawer 368 wide), 800 ("Završi sesiju",
// shortcut menu, drawer 420 wide) and 1200 (the file manager as a dialog).
Item {
    id: root
    width: 1200
    height: 800

    TestCase {
        id: test
        name: "SessionScreen"
        when: windowShown

        Component {
            id: screenComponent
            SessionScreen {}
        }

        // A session screen of the given width whose session the relay confirmed.
        function liveScreen(width) {
            const screen = createTemporaryObject(screenComponent, root,
                                                 {relay: testRelay, deviceId: "dev-1", width: width, height: 800})
            verify(screen !== null)
            testRelay.sessionEvents(Relay.SessionEvent.connected)
            tryCompare(screen.model, "live", true)
            return screen
        }

        function visibleChild(screen, name) {
            const item = findChild(screen, name)
            verify(item !== null, name + " exists")
            return item
        }

        // Made 0 wide (as the page stack makes it) and then laid out at each
        // width: the dialogs report no binding loop.
        function test_no_binding_loop_when_the_width_changes() {
            failOnWarning(/Binding loop/)
            const screen = createTemporaryObject(screenComponent, root,
                                                 {relay: testRelay, deviceId: "dev-1", width: 0, height: 800})
            verify(screen !== null)
            for (const w of [1200, 800, 400, 1200]) {
                screen.width = w
                wait(20)
            }
        }

        function test_compact_400() {
            const screen = liveScreen(400)
            compare(visibleChild(screen, "endButton").text, "Kraj")
            verify(visibleChild(screen, "mobileSessionBar").visible)
            verify(!visibleChild(screen, "shortcutMenuButton").visible)
            verify(visibleChild(screen, "filesButton").visible)
            verify(visibleChild(screen, "sessionClock").visible)
            screen.model._toggleFiles()
            const drawer = visibleChild(screen, "filesDrawer")
            tryCompare(drawer, "opened", true)
            compare(drawer.width, 368)
            compare(visibleChild(screen, "filesDialog").visible, false)
        }

        function test_medium_800() {
            const screen = liveScreen(800)
            compare(visibleChild(screen, "endButton").text, "Završi sesiju")
            verify(visibleChild(screen, "shortcutMenuButton").visible)
            verify(!visibleChild(screen, "mobileSessionBar").visible)
            screen.model._toggleFiles()
            const drawer = visibleChild(screen, "filesDrawer")
            tryCompare(drawer, "opened", true)
            compare(drawer.width, 420)
        }

        function test_wide_1200() {
            const screen = liveScreen(1200)
            compare(visibleChild(screen, "endButton").text, "Završi sesiju")
            screen.model._toggleFiles()
            const dialog = visibleChild(screen, "filesDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.width, 1152)
            compare(dialog.height, 752)
            compare(visibleChild(screen, "filesDrawer").opened, false)
            // The dialog holds the file manager, clear of its rounded corners
            // (radius 16: an inset of at least 16·(1 − 1/√2) on every side).
            const content = visibleChild(screen, "filesDialogContent")
            tryVerify(() => findChild(content, "fileManagerView") !== null)
            const view = findChild(content, "fileManagerView")
            const topLeft = view.mapToItem(content, 0, 0)
            const inset = 16 * (1 - Math.SQRT1_2)
            verify(topLeft.x >= inset && topLeft.y >= inset)
            verify(content.width - (topLeft.x + view.width) >= inset)
            verify(content.height - (topLeft.y + view.height) >= inset)
            verify(content.clip)
            // Closing the dialog lets the view and its panes go.
            dialog.close()
            tryVerify(() => findChild(content, "fileManagerView") === null)
        }

        function test_drawer_holds_the_touch_panel() {
            const screen = liveScreen(400)
            screen.model._toggleFiles()
            const drawer = visibleChild(screen, "filesDrawer")
            tryCompare(drawer, "opened", true)
            const panel = findChild(visibleChild(screen, "filesDrawerContent"), "mobileFilePanel")
            verify(panel !== null)
            compare(panel.width, 368)
            compare(findChild(panel, "panelTitle").text, "Fajlovi — " + screen.model.title)
        }

        function test_waiting_and_end_overlay() {
            const screen = createTemporaryObject(screenComponent, root,
                                                 {relay: testRelay, deviceId: "dev-1", width: 800, height: 800})
            compare(visibleChild(screen, "waitingText").text, "Spajanje sa uređajem…")
            verify(!visibleChild(screen, "filesButton").visible)
            testRelay.sessionEvents(Relay.SessionEvent.connected)
            tryCompare(visibleChild(screen, "waitingText"), "text", "Čekam sliku ekrana…")
            testRelay.sessionEvents(Relay.SessionEvent.deviceLeft)
            tryCompare(visibleChild(screen, "endOverlay"), "visible", true)
            compare(visibleChild(screen, "endMessage").text,
                    "Uređaj je prekinuo vezu (ugašen, restartovan ili bez mreže).")
            verify(!visibleChild(screen, "filesButton").visible)
            verify(!visibleChild(screen, "sessionClock").visible)
            verify(visibleChild(screen, "endButton").visible)
        }

        function test_end_button_closes_without_transfers() {
            const screen = liveScreen(800)
            const closed = createTemporaryObject(signalSpyComponent, test, {target: screen, signalName: "closed"})
            mouseClick(visibleChild(screen, "endButton"))
            compare(closed.count, 1)
        }

        function test_soft_keyboard_field_keeps_the_sentinel() {
            const screen = liveScreen(400)
            const field = visibleChild(screen, "softKeyboardField")
            compare(field.text, "\u200B")
            field.text = "\u200Bab"
            compare(field.text, "\u200B")
            compare(field.cursorPosition, 1)
            compare(field.width, 1)
            compare(field.opacity, 0)
        }

        function test_touch_bar_zoom() {
            const screen = liveScreen(400)
            const bar = visibleChild(screen, "mobileSessionBar")
            compare(visibleChild(bar, "zoomText").text, "100%")
            verify(!visibleChild(bar, "zoomOut").enabled)
            verify(visibleChild(bar, "zoomIn").enabled)
            screen.model.view.zoomBy(1.5)
            compare(visibleChild(bar, "zoomText").text, "150%")
            verify(visibleChild(bar, "zoomOut").enabled)
        }

        // ---- keys reach the remote computer ----

        // A screen on the connection whose session is open on the scripted
        // relay, with a spy on its closing.
        function remoteScreen(width) {
            tryVerify(() => inputRelay.ready, 5000, "session open on the relay")
            const screen = createTemporaryObject(screenComponent, root,
                                                 {relay: inputRelay.relay, deviceId: "dev-1", width: width,
                                                  height: 800})
            verify(screen !== null)
            const closed = createTemporaryObject(signalSpyComponent, test, {target: screen, signalName: "closed"})
            inputRelay.relay.sessionEvents(Relay.SessionEvent.connected)
            tryCompare(screen.model, "live", true)
            tryVerify(() => visibleChild(screen, "remoteScreenView").activeFocus)
            inputRelay.clear()
            return {screen: screen, closed: closed}
        }

        // Escape went out as a press and a release of code 27, and the
        // session is still there with the remote screen holding the focus.
        function verifyEscapeReachedTheRemote(s) {
            keyClick(Qt.Key_Escape)
            tryVerify(() => inputRelay.inputs().indexOf("key 27 up") >= 0, 5000, "Escape released on the remote")
            const sent = inputRelay.inputs().filter(i => i.startsWith("key 27"))
            compare(sent, ["key 27 down", "key 27 up"])
            compare(s.closed.count, 0)
            tryVerify(() => visibleChild(s.screen, "remoteScreenView").activeFocus)
            inputRelay.clear()
        }

        function test_escape_with_focus_on_the_page() {
            const s = remoteScreen(800)
            s.screen.forceActiveFocus()
            verifyEscapeReachedTheRemote(s)
        }

        function test_escape_before_the_first_frame() {
            const s = remoteScreen(800)
            verify(!s.screen.model.hasFrame)
            verifyEscapeReachedTheRemote(s)
        }

        function test_escape_with_the_soft_keyboard_field_focused_and_after_closing_it() {
            const s = remoteScreen(400)
            s.screen.toggleKeyboard()
            verify(visibleChild(s.screen, "softKeyboardField").activeFocus)
            keyClick(Qt.Key_Escape)
            tryVerify(() => inputRelay.inputs().indexOf("key 27 up") >= 0)
            compare(s.closed.count, 0)
            inputRelay.clear()
            s.screen.toggleKeyboard()
            verifyEscapeReachedTheRemote(s)
        }

        function test_escape_after_touch_bar_taps() {
            const s = remoteScreen(400)
            const bar = visibleChild(s.screen, "mobileSessionBar")
            mouseClick(visibleChild(bar, "modeSegment1"))
            compare(s.screen.model.mode, 1)
            verifyEscapeReachedTheRemote(s)
            mouseClick(visibleChild(bar, "zoomIn"))
            mouseClick(visibleChild(bar, "zoomReset"))
            verifyEscapeReachedTheRemote(s)
        }

        function test_keys_reach_the_remote_right_after_a_shortcut() {
            const s = remoteScreen(800)
            const button = visibleChild(s.screen, "shortcutMenuButton")
            tryVerify(() => button.mapToItem(root, 0, 0).x > 0, 5000, "the top bar is laid out")
            mouseClick(button)
            const menu = visibleChild(s.screen, "topShortcutMenu")
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(1))  // Win+R
            tryCompare(menu, "visible", false)
            tryVerify(() => inputRelay.inputs().indexOf("key 91 up") >= 0)
            inputRelay.clear()
            keyClick(Qt.Key_A)
            tryVerify(() => inputRelay.inputs().indexOf("key 65 up") >= 0, 5000, "A reached the remote")
            verifyEscapeReachedTheRemote(s)
        }

        // ---- popups own the keyboard ----

        function activeFocusItem() {
            return root.Window.window ? root.Window.window.activeFocusItem : null
        }

        function isInside(item, ancestor) {
            for (let i = item; i; i = i.parent) {
                if (i === ancestor)
                    return true
            }
            return false
        }

        // Opens a popup of the session with a real click on its button.
        function openPopup(s, row) {
            const button = visibleChild(s.screen, row.button)
            tryVerify(() => button.mapToItem(root, 0, 0).x > 0, 5000, "the bar is laid out")
            mouseClick(button)
            const popup = row.popup(s.screen)
            tryCompare(popup, "opened", true)
            return popup
        }

        function popupRows() {
            return [
                {tag: "file dialog", width: 1200, button: "filesButton",
                 popup: screen => visibleChild(screen, "filesDialog"), first: "unsupportedClose",
                 keys: [Qt.Key_A, Qt.Key_B, Qt.Key_Backspace, Qt.Key_Delete, Qt.Key_Tab, Qt.Key_C, Qt.Key_F5]},
                {tag: "file drawer (800)", width: 800, button: "filesButton",
                 popup: screen => visibleChild(screen, "filesDrawer"), first: "unsupportedClose",
                 keys: [Qt.Key_A, Qt.Key_B, Qt.Key_Backspace, Qt.Key_Delete, Qt.Key_Tab, Qt.Key_C, Qt.Key_F5]},
                {tag: "file drawer (400)", width: 400, button: "filesButton",
                 popup: screen => visibleChild(screen, "filesDrawer"), first: "unsupportedClose",
                 keys: [Qt.Key_A, Qt.Key_Backspace, Qt.Key_Tab, Qt.Key_C]},
                {tag: "top shortcut menu", width: 800, button: "shortcutMenuButton",
                 popup: screen => visibleChild(screen, "topShortcutMenu"),
                 keys: [Qt.Key_A, Qt.Key_B, Qt.Key_Backspace, Qt.Key_Delete, Qt.Key_Down, Qt.Key_Up, Qt.Key_F5]},
                {tag: "touch bar shortcut menu", width: 400, button: "barShortcutButton",
                 popup: screen => visibleChild(screen, "mobileSessionBar").shortcutMenu,
                 keys: [Qt.Key_A, Qt.Key_B, Qt.Key_Backspace, Qt.Key_Delete, Qt.Key_Down, Qt.Key_Up]},
                {tag: "leave dialog", width: 800, button: "endButton", transfer: true,
                 popup: screen => visibleChild(screen, "leaveDialog"), first: "leaveKeep",
                 keys: [Qt.Key_A, Qt.Key_B, Qt.Key_Backspace, Qt.Key_Delete, Qt.Key_Tab, Qt.Key_C, Qt.Key_Tab]},
            ]
        }

        // Open: the remote sees the release-all and nothing else, whatever is
        // typed; Escape closes, and the focus is back on the remote screen
        // view at once; the next key reaches the remote.
        function test_popup_owns_the_keyboard_data() { return popupRows() }
        function test_popup_owns_the_keyboard(row) {
            if (row.transfer)
                inputRelay.startTransfer()
            const s = remoteScreen(row.width)
            const view = visibleChild(s.screen, "remoteScreenView")
            const popup = openPopup(s, row)
            verify(popup.activeFocus, "the popup has the focus")
            if (row.first)
                compare(activeFocusItem().objectName, row.first, "the first control has the focus")
            verify(!view.activeFocus)
            for (const key of row.keys)
                keyClick(key)
            keyClick("x")
            wait(50)
            compare(popup.opened, true)
            compare(inputRelay.inputs(), ["release-all"])
            compare(s.closed.count, 0)

            keyClick(Qt.Key_Escape)
            verify(view.activeFocus, "the remote screen has the focus as the popup starts to close")
            keyClick(Qt.Key_A)
            tryCompare(popup, "visible", false)
            keyClick(Qt.Key_B)
            tryVerify(() => inputRelay.inputs().length >= 5)
            compare(inputRelay.inputs(), ["release-all", "key 65 down", "key 65 up", "key 66 down", "key 66 up"])
            compare(s.closed.count, 0)
            if (row.transfer)
                inputRelay.abortTransfers()
        }

        // Enter and Space press the focused button of the leave dialog; the
        // first focus is on "Nastavi sesiju".
        function test_leave_dialog_buttons_by_keyboard_data() {
            return [
                {tag: "Enter on Nastavi sesiju", tabs: 0, key: Qt.Key_Return, leaves: false},
                {tag: "Space on Nastavi sesiju", tabs: 0, key: Qt.Key_Space, leaves: false},
                {tag: "Enter on Završi ipak", tabs: 1, key: Qt.Key_Return, leaves: true},
                {tag: "keypad Enter on Završi ipak", tabs: 1, key: Qt.Key_Enter, leaves: true},
                {tag: "Space on Završi ipak", tabs: 1, key: Qt.Key_Space, leaves: true},
                {tag: "Tab twice back to Nastavi sesiju", tabs: 2, key: Qt.Key_Return, leaves: false},
            ]
        }
        function test_leave_dialog_buttons_by_keyboard(row) {
            inputRelay.startTransfer()
            const s = remoteScreen(800)
            const dialog = openPopup(s, {button: "endButton", popup: screen => visibleChild(screen, "leaveDialog")})
            compare(activeFocusItem().objectName, "leaveKeep")
            for (let i = 0; i < row.tabs; ++i)
                keyClick(Qt.Key_Tab)
            compare(activeFocusItem().objectName, row.tabs % 2 ? "leaveAnyway" : "leaveKeep")
            keyClick(row.key)
            tryCompare(dialog, "visible", false)
            compare(s.closed.count, row.leaves ? 1 : 0)
            compare(inputRelay.inputs(), ["release-all"])
            inputRelay.abortTransfers()
        }

        // ---- the on-screen keyboard's hidden field ----

        // A screen in the compact layout with the on-screen keyboard open.
        function keyboardScreen() {
            const s = remoteScreen(400)
            s.field = visibleChild(s.screen, "softKeyboardField")
            mouseClick(visibleChild(s.screen, "keyboardButton"))
            verify(s.field.activeFocus)
            compare(s.screen.keyboardOpen, true)
            // The view let go of the focus: its release-all is on the wire.
            tryVerify(() => inputRelay.inputs().indexOf("release-all") >= 0)
            inputRelay.clear()
            return s
        }

        function verifyFieldAtSentinel(field) {
            compare(field.text, "\u200B")
            compare(field.cursorPosition, 1)
            compare(field.selectedText, "")
            verify(field.activeFocus, "the keyboard stays open")
        }

        // Enter on the keyboard is one tap of Enter on the remote.
        function test_soft_keyboard_enter_is_sent_once_data() {
            return [{tag: "Return", key: Qt.Key_Return}, {tag: "keypad Enter", key: Qt.Key_Enter}]
        }
        function test_soft_keyboard_enter_is_sent_once(row) {
            const s = keyboardScreen()
            keyClick(row.key)
            keyClick(Qt.Key_A)
            tryVerify(() => inputRelay.inputs().length >= 3)
            wait(50)
            compare(inputRelay.inputs(), ["key 13 down", "key 13 up", "text a"])
            verifyFieldAtSentinel(s.field)
        }

        // A cursor move in the field sends nothing and is undone: the next
        // letter is that letter, not a Backspace.
        function test_soft_keyboard_cursor_moves_are_undone_data() {
            return [
                {tag: "Left", move: () => keyClick(Qt.Key_Left), sent: []},
                {tag: "Home", move: () => keyClick(Qt.Key_Home), sent: []},
                {tag: "Right", move: () => keyClick(Qt.Key_Right), sent: []},
                // A hardware modifier goes to the remote as itself; the
                // selection it makes in the field does not.
                {tag: "Shift+Left", sent: ["key 160 down", "key 160 up"],
                 move: () => keyClick(Qt.Key_Left, Qt.ShiftModifier)},
                {tag: "select all", sent: ["key 162 down", "key 162 up"],
                 move: () => keyClick(Qt.Key_A, Qt.ControlModifier)},
                {tag: "input method cursor to 0", move: () => inputRelay.inputMethod("", 0, 0, 0), sent: []},
            ]
        }
        function test_soft_keyboard_cursor_moves_are_undone(row) {
            const s = keyboardScreen()
            row.move()
            verifyFieldAtSentinel(s.field)
            keyClick("x")
            inputRelay.inputMethod("yz")
            tryVerify(() => inputRelay.inputs().length >= row.sent.length + 2)
            wait(50)
            compare(inputRelay.inputs(), row.sent.concat(["text x", "text yz"]))
            verifyFieldAtSentinel(s.field)
        }

        // A deletion is one Backspace, by key or by the input method.
        function test_soft_keyboard_backspace_data() {
            return [
                {tag: "key", erase: () => keyClick(Qt.Key_Backspace)},
                {tag: "input method", erase: () => inputRelay.inputMethod("", -1, 1)},
            ]
        }
        function test_soft_keyboard_backspace(row) {
            const s = keyboardScreen()
            row.erase()
            tryVerify(() => inputRelay.inputs().length >= 2)
            wait(50)
            compare(inputRelay.inputs(), ["key 8 down", "key 8 up"])
            verifyFieldAtSentinel(s.field)
        }

        // ---- no key lost after a shortcut ----

        // Keys typed right after a shortcut is picked, while its menu fades
        // out, reach the remote in order, none lost and none doubled.
        function test_keys_typed_while_the_shortcut_menu_closes_data() {
            return [
                {tag: "click", width: 800, button: "shortcutMenuButton", menu: "topShortcutMenu", byKeys: false},
                {tag: "Down and Return", width: 800, button: "shortcutMenuButton", menu: "topShortcutMenu",
                 byKeys: true},
                {tag: "touch bar, click", width: 400, button: "barShortcutButton", menu: "", byKeys: false},
            ]
        }
        function test_keys_typed_while_the_shortcut_menu_closes(row) {
            const s = remoteScreen(row.width)
            const menu = openPopup(s, {button: row.button,
                                       popup: screen => row.menu ? visibleChild(screen, row.menu)
                                                                 : visibleChild(screen, "mobileSessionBar").shortcutMenu})
            if (row.byKeys) {
                for (let i = 0; i < 4; ++i)
                    keyClick(Qt.Key_Down)   // the fourth entry: Alt+Tab
                keyClick(Qt.Key_Return)
            } else {
                mouseClick(menu.itemAt(3))
            }
            const letters = "abcdefghij"
            for (const c of letters)
                keyClick(c)
            tryCompare(menu, "visible", false)
            const expected = ["release-all", "key 164 down", "key 9 down", "key 9 up", "key 164 up"]
            for (const c of letters) {
                const vk = c.toUpperCase().charCodeAt(0)
                expected.push("key " + vk + " down", "key " + vk + " up")
            }
            tryVerify(() => inputRelay.inputs().length >= expected.length, 5000)
            wait(50)
            compare(inputRelay.inputs(), expected)
            verify(visibleChild(s.screen, "remoteScreenView").activeFocus)
        }

        // A shortcut from the touch bar with the on-screen keyboard open
        // hands the focus back to the keyboard's field.
        function test_touch_bar_shortcut_keeps_the_keyboard_open() {
            const s = keyboardScreen()
            const menu = openPopup(s, {button: "barShortcutButton",
                                       popup: screen => visibleChild(screen, "mobileSessionBar").shortcutMenu})
            mouseClick(menu.itemAt(5))  // Esc
            verify(s.field.activeFocus, "the field has the focus as the menu starts to close")
            keyClick("q")
            tryCompare(menu, "visible", false)
            verify(s.field.activeFocus)
            compare(s.screen.keyboardOpen, true)
            tryVerify(() => inputRelay.inputs().length >= 4)
            wait(50)
            compare(inputRelay.inputs(), ["release-all", "key 27 down", "key 27 up", "text q"])
        }

        // ---- frames ----

        // The size and "has a picture" follow the pictures that decoded: a
        // frame whose header says 1280 × 800 or 1920 × 1080 but whose data
        // is no picture changes neither.
        function test_size_comes_from_pictures_shown() {
            const s = remoteScreen(800)
            const view = visibleChild(s.screen, "remoteScreenView")
            inputRelay.sendFrame(1280, 800, true)
            wait(300)
            compare(s.screen.model.hasFrame, false)
            verify(visibleChild(s.screen, "waitingState").visible)
            verify(!(s.screen.model.imageSize.width > 0), "no size yet")
            inputRelay.sendFrame(1280, 800)
            tryCompare(s.screen.model, "hasFrame", true, 5000)
            compare(s.screen.model.imageSize.width, 1280)
            compare(s.screen.model.imageSize.height, 800)
            inputRelay.sendFrame(1920, 1080, true)
            wait(300)
            compare(s.screen.model.imageSize.width, 1280)
            compare(s.screen.model.imageSize.height, 800)
            compare(view.shownFrameSize.width, 1280)
            inputRelay.sendFrame(1024, 768)
            tryCompare(s.screen.model.imageSize, "width", 1024, 5000)
            compare(s.screen.model.imageSize.height, 768)
        }

        // The fps counts the pictures the view reports shown: a damaged frame
        // and a picture made again for a new size are none. (How those
        // reports become the figure of each second is tested on a manual
        // clock in test_session_screen.)
        function test_fps_counts_the_frames_shown() {
            const s = remoteScreen(800)
            const view = visibleChild(s.screen, "remoteScreenView")
            const shown = createTemporaryObject(signalSpyComponent, test, {target: view, signalName: "pictureShown"})
            inputRelay.sendFrame(1280, 800)
            tryCompare(shown, "count", 1, 5000)
            s.screen.width = 700  // the kept frame is drawn again
            wait(300)
            inputRelay.sendFrame(1280, 800, true)
            wait(300)
            compare(shown.count, 1)
            for (let i = 2; i <= 3; ++i) {
                inputRelay.sendFrame(1280, 800)
                tryCompare(shown, "count", i, 5000)
            }
            wait(300)
            compare(shown.count, 3)
            tryVerify(() => s.screen.model.fps > 0, 3000, "the fps shows the frames")
            verify(s.screen.model.fps <= 3, "fps " + s.screen.model.fps)
        }

        // ---- the file views during a session ----

        function filesViewRows() {
            return [{tag: "file dialog", width: 1200, popup: "filesDialog"},
                    {tag: "drawer", width: 800, popup: "filesDrawer"}]
        }

        // The notice of a finished transfer lies above the open file view:
        // its close button answers, and the file view stays open.
        function test_notice_is_reachable_over_the_file_views_data() { return filesViewRows() }
        function test_notice_is_reachable_over_the_file_views(row) {
            const s = remoteScreen(row.width)
            const popup = openPopup(s, {button: "filesButton", popup: screen => visibleChild(screen, row.popup)})
            inputRelay.startTransfer()
            inputRelay.abortTransfers()
            const notice = visibleChild(s.screen, "transferNotice")
            tryCompare(notice, "opened", true)
            compare(visibleChild(s.screen, "transferNoticeText").text, "Prenos nije uspeo (izvestaj.pdf): kraj testa")
            verify(popup.activeFocus, "the notice takes no focus")
            mouseClick(visibleChild(s.screen, "transferNoticeClose"))
            tryCompare(notice, "visible", false)
            compare(s.screen.model.noticeVisible, false)
            compare(popup.opened, true)
        }

        // The snack and the transfer notice share one place: a new one of
        // either kind replaces the one shown.
        function test_snack_and_notice_replace_each_other() {
            const s = remoteScreen(1200)
            const snackBar = createTemporaryObject(snackBarComponent, root)
            Snack.showSnack("Preuzimanje je počelo")
            tryCompare(snackBar, "showing", true)
            inputRelay.startTransfer()
            inputRelay.abortTransfers()
            const notice = visibleChild(s.screen, "transferNotice")
            tryCompare(notice, "opened", true)
            tryCompare(snackBar, "showing", false)
            Snack.showSnack("Pomeranje")
            tryCompare(snackBar, "showing", true)
            compare(s.screen.model.noticeVisible, false)
            tryCompare(notice, "visible", false)
        }

        // A 120-character name without spaces stays inside the notice, cut
        // in its middle; the reason after it is read whole (the text wraps).
        // The accessible name holds all of it.
        function test_long_name_is_cut_in_the_middle() {
            const s = remoteScreen(1200)
            const name = "a".repeat(58) + "-sredina-" + "z".repeat(49) + ".pdf"
            compare(name.length, 120)
            inputRelay.startTransfer(name)
            inputRelay.abortTransfers()
            const notice = visibleChild(s.screen, "transferNotice")
            tryCompare(notice, "opened", true)
            const text = visibleChild(s.screen, "transferNoticeText")
            verify(!text.truncated, text.text)
            verify(text.text.startsWith("Prenos nije uspeo (aaaa"), text.text)
            verify(text.text.indexOf("…") > 0, text.text)
            verify(text.text.endsWith("zzz.pdf): kraj testa"), text.text)
            verify(notice.width <= 640)
            const inNotice = text.mapToItem(notice.contentItem, 0, 0)
            verify(inNotice.x + text.width <= notice.contentItem.width + 0.5)
            compare(text.Accessible.name, "Prenos nije uspeo (" + name + "): kraj testa")
            compare(text.ToolTip.text, text.Accessible.name)
        }

        // The end of the session closes the open file view at once.
        function test_session_end_closes_the_file_views_data() { return filesViewRows() }
        function test_session_end_closes_the_file_views(row) {
            const s = remoteScreen(row.width)
            const popup = openPopup(s, {button: "filesButton", popup: screen => visibleChild(screen, row.popup)})
            inputRelay.relay.sessionEvents(Relay.SessionEvent.connectionLost)
            verify(!popup.opened)
            tryCompare(popup, "visible", false)
            verify(visibleChild(s.screen, "endOverlay").visible)
        }

        function test_system_back_leaves() {
            const s = remoteScreen(800)
            keyClick(Qt.Key_Back)
            compare(s.closed.count, 1)
        }

        // Closing a session prints no QML errors: the page is pushed on a
        // stack as the home shell does, and closes itself (the stack pops it).
        function test_closing_prints_no_errors() {
            failOnWarning(/TypeError|null/)
            for (const width of [400, 800, 1200]) {
                const stack = createTemporaryObject(stackComponent, root, {width: width, height: 800})
                const screen = stack.push(screenComponent, {relay: testRelay, deviceId: "dev-1"})
                testRelay.sessionEvents(Relay.SessionEvent.connected)
                tryCompare(screen.model, "live", true)
                wait(50)
                screen.close()
                tryCompare(stack, "depth", 1)
                tryCompare(stack, "busy", false)
                wait(50)
            }
        }

        Component {
            id: stackComponent
            StackView {
                initialItem: Item {}
            }
        }

        Component {
            id: snackBarComponent
            SnackBar {}
        }

        Component {
            id: signalSpyComponent
            SignalSpy {}
        }
    }
}
