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
            id: signalSpyComponent
            SignalSpy {}
        }
    }
}
