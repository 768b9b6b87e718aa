import QtQuick
import QtTest
import Remote

// Device tiles with real-world texts (a name of thousands of characters, a
// right-to-left note), the tile's pointer and keyboard use, and the shared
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

    Component {
        id: tileComponent
        DeviceTile {
            row: ({id: "d1", title: "Prijem", online: true, statusLabel: "Online", statusColor: Ui.green,
                   statusText: "Online 5 min (od 11:55)", note: "", canConnect: true})
        }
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

    TestCase {
        name: "DeviceTileTexts"
        when: windowShown

        function test_longNameKeepsControlsInside_data() {
            return [
                {tag: "wide", wide: true, control: "connectButton"},
                {tag: "narrow", wide: false, control: "connectIconButton"},
            ]
        }

        function test_longNameKeepsControlsInside(data) {
            const tile = createTemporaryObject(tileComponent, root, {width: 700, wide: data.wide})
            tile.row = Object.assign({}, tile.row, {title: root.longName})
            waitForRendering(tile)
            const control = findByName(tile, data.control)
            verify(control.visible)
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
            const tile = createTemporaryObject(tileComponent, root, {width: 700, wide: true})
            waitForRendering(tile)
            const title = findByName(tile, "tileTitle")
            const pill = findByName(tile, "statusPill")
            verify(!title.truncated)
            compare(pill.x, title.width + 10)
        }

        function test_rightToLeftNoteStartsAtTheLeft() {
            const tile = createTemporaryObject(tileComponent, root, {width: 700})
            tile.row = Object.assign({}, tile.row, {note: "ملاحظة: الطابعة في الطابق الثاني"})
            waitForRendering(tile)
            const note = findByName(tile, "tileNote")
            verify(note.visible)
            compare(note.effectiveHorizontalAlignment, Text.AlignLeft)
        }
    }

    TestCase {
        name: "DeviceTileInput"
        when: windowShown

        function test_tapOnDisabledConnectDoesNothing_data() {
            return [{tag: "wide", wide: true, control: "connectButton"},
                    {tag: "narrow", wide: false, control: "connectIconButton"}]
        }

        function test_tapOnDisabledConnectDoesNothing(data) {
            const tile = createTemporaryObject(tileComponent, root, {width: 600, wide: data.wide})
            tile.row = Object.assign({}, tile.row, {canConnect: false})
            waitForRendering(tile)
            const tapped = createTemporaryObject(spyComponent, root, {target: tile, signalName: "tapped"})
            const connect = createTemporaryObject(spyComponent, root, {target: tile, signalName: "connectRequested"})
            const control = findByName(tile, data.control)
            mouseClick(control)
            compare(tapped.count, 0)
            compare(connect.count, 0)
            // Elsewhere on the tile a tap opens the device's page.
            mouseClick(tile, 30, tile.height / 2)
            compare(tapped.count, 1)
        }

        function test_tapOnEnabledConnectOnlyConnects() {
            const tile = createTemporaryObject(tileComponent, root, {width: 600, wide: true})
            waitForRendering(tile)
            const tapped = createTemporaryObject(spyComponent, root, {target: tile, signalName: "tapped"})
            const connect = createTemporaryObject(spyComponent, root, {target: tile, signalName: "connectRequested"})
            mouseClick(findByName(tile, "connectButton"))
            compare(connect.count, 1)
            compare(tapped.count, 0)
        }

        function test_keyboard_data() {
            return [{tag: "Enter", key: Qt.Key_Return}, {tag: "Space", key: Qt.Key_Space}]
        }

        function test_keyboard(data) {
            const tile = createTemporaryObject(tileComponent, root, {width: 600, wide: true})
            waitForRendering(tile)
            const tapped = createTemporaryObject(spyComponent, root, {target: tile, signalName: "tapped"})
            const connect = createTemporaryObject(spyComponent, root, {target: tile, signalName: "connectRequested"})
            tile.forceActiveFocus(Qt.TabFocusReason)
            verify(tile.activeFocus)
            keyClick(data.key)
            compare(tapped.count, 1)
            // Tab moves on to the tile's connect button, Enter connects.
            keyClick(Qt.Key_Tab)
            verify(findByName(tile, "connectButton").activeFocus)
            keyClick(Qt.Key_Return)
            compare(connect.count, 1)
            compare(tapped.count, 1)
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
