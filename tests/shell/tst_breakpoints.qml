import QtQuick
import QtTest
import Remote

// The layout switches on both sides of each breakpoint: the shell's navigation
// (759/760/1099/1100), the device tile's connect control (559/560) and the
// StatRow (900/901).
Item {
    id: root
    width: 1400
    height: 900

    Component {
        id: shellComponent
        HomeShell {
            height: 800
        }
    }
    Component {
        id: tileComponent
        DeviceTile {
            row: ({id: "d1", title: "Prijem", online: true, statusLabel: "Online", statusColor: Ui.green,
                   statusText: "Online 5 min (od 11:55)", note: "", canConnect: true})
        }
    }
    Component {
        id: devicesComponent
        DevicesPage {
            relay: null
            width: 500
            height: 700
        }
    }
    Component {
        id: fedDevicesComponent
        DevicesPage {
            relay: relayFeed.relay
            height: 700
        }
    }
    Component {
        id: statRowComponent
        StatRow {
            cards: [{label: "Online sada", value: "3", icon: "wifi"},
                    {label: "Offline", value: "1", icon: "wifi_off"},
                    {label: "U sesiji", value: "0", icon: "support_agent"}]
        }
    }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const found = findByName(kids[i], name)
            if (found)
                return found
        }
        return null
    }
    TestCase {
        name: "ShellNavigation"
        when: windowShown

        function test_navigation_data() {
            return [
                {tag: "759: bottom bar", width: 759, rail: false, bottom: true, extended: false},
                {tag: "760: rail with icons only", width: 760, rail: true, bottom: false, extended: false},
                {tag: "1099: rail with icons only", width: 1099, rail: true, bottom: false, extended: false},
                {tag: "1100: extended rail", width: 1100, rail: true, bottom: false, extended: true},
            ]
        }

        function test_navigation(data) {
            const shell = createTemporaryObject(shellComponent, root, {width: data.width})
            verify(shell)
            waitForRendering(shell)
            const rail = findByName(shell, "navRail")
            const bottom = findByName(shell, "bottomBar")
            verify(rail && bottom)
            compare(rail.visible, data.rail)
            compare(bottom.visible, data.bottom)
            compare(rail.extended, data.extended)
            const counterText = findByName(shell, "onlineText")
            compare(counterText.text, data.extended ? "0 online" : "0")
            if (data.bottom) {
                // Only the selected destination shows its label.
                let shown = 0
                const labels = []
                collectByName(bottom, "bottomLabel", labels)
                compare(labels.length, 5)
                for (const l of labels)
                    if (l.visible)
                        ++shown
                compare(shown, 1)
            }
        }

        function collectByName(item, name, out) {
            if (item.objectName === name)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                collectByName(item.children[i], name, out)
        }
    }

    TestCase {
        name: "DeviceTileLayout"
        when: windowShown

        function test_connectControl_data() {
            return [
                {tag: "559: icon button", width: 559, wide: false},
                {tag: "560: filled button with text", width: 560, wide: true},
            ]
        }

        function test_connectControl(data) {
            const page = createTemporaryObject(devicesComponent, root, {windowWidth: data.width})
            verify(page)
            compare(page.wide, data.wide)
            const tile = createTemporaryObject(tileComponent, root, {width: 500, wide: page.wide})
            waitForRendering(tile)
            compare(findByName(tile, "connectButton").visible, data.wide)
            compare(findByName(tile, "connectIconButton").visible, !data.wide)
            compare(findByName(tile, "statusPill").visible, data.wide)
        }

        function test_connectDisabledForBusyOrOffline_data() {
            return [{tag: "narrow", wide: false}, {tag: "wide", wide: true}]
        }

        // The tiles under `item`, by device id.
        function tilesById(item, out) {
            if (!item)
                return out
            if (item.row !== undefined && item.row.id !== undefined && item.wide !== undefined)
                out[item.row.id] = item
            const kids = item.children
            let hasContent = false
            for (let i = 0; i < kids.length; ++i) {
                hasContent = hasContent || kids[i] === item.contentItem
                tilesById(kids[i], out)
            }
            if (item.contentItem && item.contentItem !== item && !hasContent)
                tilesById(item.contentItem, out)
            return out
        }

        // The devices the server lists decide: only an online device that is
        // not in someone else's session can be connected to.
        function test_connectDisabledForBusyOrOffline(data) {
            relayFeed.receive(JSON.stringify({type: "authed"}))
            relayFeed.receive(JSON.stringify({type: "list", agents: [
                {id: "free", name: "Slobodan", online: true, busy: false},
                {id: "busy", name: "Zauzet", online: true, busy: true, technician: "marko"},
                {id: "off", name: "Ugašen", online: false, lastSeen: "2025-03-10T08:00:00Z"}]}))
            const page = createTemporaryObject(fedDevicesComponent, root,
                                               {width: data.wide ? 800 : 500, windowWidth: data.wide ? 800 : 500})
            verify(page)
            compare(page.wide, data.wide)
            let tiles = {}
            tryVerify(function() { tiles = tilesById(page, {}); return Object.keys(tiles).length === 3 }, 3000,
                      "three tiles")
            const control = data.wide ? "connectButton" : "connectIconButton"
            compare(findByName(tiles["free"], control).visible, true)
            compare(findByName(tiles["free"], control).enabled, true)
            compare(findByName(tiles["busy"], control).enabled, false)
            compare(findByName(tiles["off"], control).enabled, false)
        }

        function test_disconnectedPage() {
            const page = createTemporaryObject(devicesComponent, root, {windowWidth: 800})
            waitForRendering(page)
            const refresh = findByName(page.headerItem, "refreshButton")
            compare(refresh.enabled, false)
            const empty = findByName(page.footerItem, "devicesEmpty")
            verify(empty.visible)
            compare(empty.title, "Nisi povezan na server")
        }
    }

    TestCase {
        name: "StatRowLayout"
        when: windowShown

        function test_columns_data() {
            return [
                {tag: "900: two per line", width: 900, columns: 2, lines: 2},
                {tag: "901: one line", width: 901, columns: 3, lines: 1},
            ]
        }

        function test_columns(data) {
            const row = createTemporaryObject(statRowComponent, root, {width: data.width})
            compare(row.columns, data.columns)
            compare(row.lines, data.lines)
            compare(row.implicitHeight, data.lines * 76 + (data.lines - 1) * 12)
            // The third card: second line at 900, beside the others at 901.
            const cards = []
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i].label !== undefined)
                    cards.push(row.children[i])
            compare(cards.length, 3)
            const third = cards[2]
            fuzzyCompare(third.width, (data.width - 12 * (data.columns - 1)) / data.columns, 0.01)
            compare(third.y > 0, data.lines === 2)
        }
    }
}
