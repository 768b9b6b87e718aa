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

        Component {
            id: signalSpyComponent
            SignalSpy {}
        }
    }
}
