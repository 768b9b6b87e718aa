import QtQuick
import QtTest
import Remote

// The devices page's own tiles, fed through the connection, with real-world
// texts (a name of thousands of characters, a right-to-left note), their
// pointer and keyboard use (what reaches the shell), and the shared
// controls' keyboard use.
Item {
    id: root
    width: 1400
    height: 900

    readonly property string longName: {
        let s = ""
        while (s.length < 5000)
            s += "Računar za prijem pacijenata, sprat 2, soba 14 — "
        return s.substring(0, 5000)
    }

    // The page as the home shell holds it; the shell notes what the tiles ask for.
    Component {
        id: devicesPage
        DevicesPage { anchors.fill: parent; relay: testFleet.relay; shell: shellStub }
    }
    Item {
        id: shellStub
        property int sessions: 0
        property int details: 0
        property string lastId: ""
        function openSession(id) { ++sessions; lastId = id }
        function openDetail(id) { ++details; lastId = id }
        function clear() { sessions = 0; details = 0; lastId = "" }
    }
    Component {
        id: segmentsComponent
        SegmentedControl {
            labels: ["Sve", "Online/offline", "Sesije"]
            icons: ["", "wifi", "support_agent"]
        }
    }
    Component {
        id: filterComponent
        FilterDropdown {
            label: "Klijent"
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: menuComponent
        ShortcutMenu {
            items: [{id: "win", label: "Start meni (Win)"}, {id: "winr", label: "Pokreni… (Win+R)"},
                    {id: "wind", label: "Radna površina (Win+D)"}, {id: "alttab", label: "Alt+Tab"},
                    {id: "taskmgr", label: "Task Manager (Ctrl+Shift+Esc)"}, {id: "esc", label: "Esc"},
                    {id: "tab", label: "Tab"}]
        }
    }
    Component {
        id: filterRowComponent
        Flow {
            width: 900
            spacing: 12
            property alias period: period
            property alias client: client
            PeriodDropdown { id: period }
            FilterDropdown { id: client; label: "Klijent"; icon: "business" }
        }
    }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findByName(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // `inner` lies within `outer` (both mapped to the root).
    function insideOf(inner, outer) {
        const a = inner.mapToItem(root, 0, 0)
        const b = outer.mapToItem(root, 0, 0)
        return a.x >= b.x - 0.5 && a.y >= b.y - 0.5
               && a.x + inner.width <= b.x + outer.width + 0.5
               && a.y + inner.height <= b.y + outer.height + 0.5
    }

    // Two devices pushed by the server: "pc-0000" (offline, cannot be
    // reached) and "pc-0001" (online, free) with the given name and note; the
    // page at `width` (wide from 560 px). Returns the page's tile of `id`.
    function pageTile(testCase, id, width, name, note) {
        root.width = width
        testCase.verify(testFleet.start())
        const page = testCase.createTemporaryObject(devicesPage, root, {windowWidth: width})
        testCase.verify(page !== null)
        const names = name ? {"1": name} : {}
        const notes = note ? {"1": note} : {}
        testCase.verify(testFleet.push(2, notes, names))
        testCase.tryVerify(() => page.count === 4)  // two client groups, a tile each
        let tile = null
        testCase.tryVerify(() => {
            tile = tileOf(page, id)
            return tile !== null
        })
        testCase.waitForRendering(tile)
        shellStub.clear()
        return tile
    }

    // The tile the page's delegate shows for device `id`.
    function tileOf(page, id) {
        const rows = page.contentItem.children
        for (let i = 0; i < rows.length; ++i) {
            const rowItem = rows[i]
            if (!rowItem.row || rowItem.isGroup || rowItem.row.id !== id)
                continue
            for (let k = 0; k < rowItem.children.length; ++k) {
                if (rowItem.children[k].connectRequested !== undefined)
                    return rowItem.children[k]
            }
        }
        return null
    }

    TestCase {
        id: textsCase
        name: "DeviceTileTexts"
        when: windowShown

        function cleanup() { root.width = 1400 }

        function test_longNameKeepsControlsInside_data() {
            return [
                {tag: "wide", width: 1400, wide: true, control: "connectButton"},
                {tag: "narrow", width: 400, wide: false, control: "connectIconButton"},
            ]
        }

        function test_longNameKeepsControlsInside(data) {
            const tile = pageTile(textsCase, "pc-0001", data.width, root.longName)
            compare(tile.wide, data.wide)
            compare(tile.row.title, root.longName)
            const control = findByName(tile, data.control)
            verify(control.visible)
            verify(control.enabled)
            verify(control.width > 30)
            verify(insideOf(control, tile), "the connect control is pushed off the tile")
            const title = findByName(tile, "tileTitle")
            verify(title.truncated, "the name is cut with an ellipsis")
            verify(insideOf(title, tile))
            // The name ends before the connect control begins.
            verify(title.mapToItem(root, title.width, 0).x <= control.mapToItem(root, 0, 0).x)
            if (data.wide) {
                const pill = findByName(tile, "statusPill")
                verify(pill.visible)
                verify(insideOf(pill, tile), "the status pill is pushed off the tile")
                verify(pill.mapToItem(root, pill.width, 0).x <= control.mapToItem(root, 0, 0).x)
            }
        }

        function test_shortNameKeepsThePillBesideIt() {
            const tile = pageTile(textsCase, "pc-0001", 1400)
            const title = findByName(tile, "tileTitle")
            const pill = findByName(tile, "statusPill")
            compare(title.text, "Računar 0001")
            verify(!title.truncated)
            verify(pill.visible)
            compare(pill.x, title.width + 10)
        }

        function test_rightToLeftNoteStartsAtTheLeft() {
            const tile = pageTile(textsCase, "pc-0001", 1400, "", "ملاحظة: الطابعة في الطابق الثاني")
            const note = findByName(tile, "tileNote")
            verify(note.visible)
            compare(note.text, "ملاحظة: الطابعة في الطابق الثاني")
            compare(note.effectiveHorizontalAlignment, Text.AlignLeft)
        }
    }

    TestCase {
        id: inputCase
        name: "DeviceTileInput"
        when: windowShown

        function cleanup() { root.width = 1400 }

        // An offline device: its connect control is there but does nothing;
        // elsewhere on the tile a tap opens the device's page.
        function test_tapOnDisabledConnectDoesNothing_data() {
            return [{tag: "wide", width: 1400, control: "connectButton"},
                    {tag: "narrow", width: 400, control: "connectIconButton"}]
        }

        function test_tapOnDisabledConnectDoesNothing(data) {
            const tile = pageTile(inputCase, "pc-0000", data.width)
            const control = findByName(tile, data.control)
            verify(control.visible)
            verify(!control.enabled)
            mouseClick(control)
            compare(shellStub.details, 0)
            compare(shellStub.sessions, 0)
            mouseClick(tile, 30, tile.height / 2)
            compare(shellStub.details, 1)
            compare(shellStub.lastId, "pc-0000")
            compare(shellStub.sessions, 0)
        }

        function test_tapOnEnabledConnectOnlyConnects() {
            const tile = pageTile(inputCase, "pc-0001", 1400)
            mouseClick(findByName(tile, "connectButton"))
            compare(shellStub.sessions, 1)
            compare(shellStub.lastId, "pc-0001")
            compare(shellStub.details, 0)
        }

        function test_keyboard_data() {
            return [{tag: "Enter", key: Qt.Key_Return}, {tag: "Space", key: Qt.Key_Space}]
        }

        function test_keyboard(data) {
            const tile = pageTile(inputCase, "pc-0001", 1400)
            tile.forceActiveFocus(Qt.TabFocusReason)
            verify(tile.activeFocus)
            keyClick(data.key)
            compare(shellStub.details, 1)
            // Tab moves on to the tile's connect button, Enter connects.
            keyClick(Qt.Key_Tab)
            verify(findByName(tile, "connectButton").activeFocus)
            keyClick(Qt.Key_Return)
            compare(shellStub.sessions, 1)
            compare(shellStub.details, 1)
            compare(shellStub.lastId, "pc-0001")
        }
    }

    TestCase {
        name: "SharedControlsKeyboard"
        when: windowShown

        function test_segmentsFollowArrowsAndCarryIcons() {
            const seg = createTemporaryObject(segmentsComponent, root)
            waitForRendering(seg)
            const spy = createTemporaryObject(spyComponent, root, {target: seg, signalName: "activated"})
            const first = seg.children[0]
            first.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            compare(seg.currentIndex, 1)
            compare(spy.count, 1)
            verify(seg.children[1].activeFocus)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)  // past the end: stays on the last
            compare(seg.currentIndex, 2)
            keyClick(Qt.Key_Left)
            compare(seg.currentIndex, 1)
            // The availability and session segments show their icons.
            compare(seg.children[1].iconName, "wifi")
            compare(seg.children[2].iconName, "support_agent")
            compare(seg.children[0].iconName, "")
        }

        function test_shortcutMenuShowsEveryLabelWhole() {
            const menu = createTemporaryObject(menuComponent, root)
            menu.open()
            tryVerify(() => menu.opened)
            compare(menu.count, 7)
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i)
                verify(entry.width >= entry.implicitWidth - 0.5,
                       entry.text + ": " + entry.width + " < " + entry.implicitWidth)
            }
            menu.close()
        }

        function test_periodLinesUpWithTheFilters() {
            const row = createTemporaryObject(filterRowComponent, root)
            waitForRendering(row)
            compare(row.period.width, 230)
            compare(row.period.height, row.client.height)
            compare(row.period.y, row.client.y)
            // The outlines start at the same height.
            const a = row.period.background.mapToItem(root, 0, 0)
            const b = row.client.combo.background.mapToItem(root, 0, 0)
            compare(a.y, b.y)
            compare(row.period.background.height, row.client.combo.background.height)
        }

        function test_staleFilterShowsItsValue() {
            const f = createTemporaryObject(filterComponent, root, {items: ["Acme", "Zora"], value: "Nestalo"})
            tryVerify(() => f.combo !== null)
            compare(f.combo.currentText, "Nestalo")
            f.value = undefined
            tryVerify(() => f.combo && f.combo.currentText === "Svi")
            compare(f.combo.count, 3)
        }
    }
}
