import QtQuick
import QtTest
import Remote

// The device list keeps its place: scrolled down a long list, a pushed list
// with one changed device, the 20 s redraw, a device going away above the
// view and changed counts in the header leave the same tiles on screen, the
// same delegates, at the same position.
Item {
    id: root
    width: 1360
    height: 820

    Component { id: devicesPage; DevicesPage { anchors.fill: parent; relay: testFleet.relay } }

    TestCase {
        name: "DeviceList"
        when: windowShown

        // The device id of the tile at the top of the view, and the delegate there.
        function topRow(page) {
            const y = page.contentY + 10
            const index = page.indexAt(40, y)
            return {index: index, item: page.itemAtIndex(index),
                    id: index >= 0 ? page.itemAtIndex(index).row.id || "" : ""}
        }

        function test_scrolledListStaysWhereItWas() {
            verify(testFleet.start())
            verify(testFleet.push(1000, {}))
            const page = createTemporaryObject(devicesPage, root)
            verify(page !== null)
            tryVerify(() => page.count === 1004)  // four group headers
            page.positionViewAtIndex(600, ListView.Beginning)
            wait(50)
            const before = topRow(page)
            verify(before.id !== "")
            const contentY = page.contentY

            // A pushed list in which one device on screen changed.
            const shown = Number(before.id.slice(3))
            const notes = {}
            notes[shown] = "zamenjen disk"
            verify(testFleet.push(1000, notes))
            wait(50)
            compare(page.contentY, contentY)
            const afterPush = topRow(page)
            compare(afterPush.id, before.id)
            verify(afterPush.item === before.item, "the delegate was kept")
            compare(afterPush.item.row.note, "zamenjen disk")

            // The 20 s redraw.
            testFleet.advance(20000)
            wait(50)
            compare(page.contentY, contentY)
            verify(topRow(page).item === before.item)

            // A narrower window puts the header's cards on two lines: the
            // taller header does not take the list back to the top.
            root.width = 800
            wait(50)
            compare(topRow(page).id, before.id)
            root.width = 1360
            wait(50)

            // Devices go away above the view, and the header's counts change:
            // the same tile stays at the top.
            verify(testFleet.push(990, notes))  // the last ten go: pc-0990…
            wait(50)
            compare(topRow(page).id, before.id)
            verify(topRow(page).item === before.item)
        }
    }
}
