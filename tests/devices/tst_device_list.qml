import QtQuick
import QtQuick.Controls
import QtTest
import Remote

// The device list keeps its place: scrolled down a long list, a pushed list
// with one changed device, the 20 s redraw, a device going away above the
// view and changed counts in the header leave the same tiles on screen, the
// same delegates, at the same position. An idle page draws no frames, and a
// big list pushed under the rows in view keeps rows in view.
Item {
    id: root
    width: 1360
    height: 820

    Component { id: devicesPage; DevicesPage { anchors.fill: parent; relay: testFleet.relay } }
    // Counts the frames the window draws.
    SignalSpy { id: frames; target: root.Window.window; signalName: "frameSwapped" }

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

        // Frames drawn while nothing changes and nothing is touched, once the
        // page has settled (the scroll bar fades out 2.7 s after a scroll).
        function idleFrames() {
            wait(3200)
            frames.clear()
            wait(1000)
            return frames.count
        }

        // A page left alone draws nothing: after a list with very long and
        // right-to-left names, scrolled to its end with the wheel, the normal
        // list, a push of 10,000 devices (which keeps rows in view: under the
        // end of a short list, the same rows; from the top, the top, never
        // the end) and a drag of the scroll bar's thumb through them.
        function test_idlePageDrawsNothing() {
            verify(frames.valid)
            verify(testFleet.start())
            const page = createTemporaryObject(devicesPage, root)
            verify(page !== null)

            let longName = ""
            while (longName.length < 3000)
                longName += "Računar za prijem pacijenata, sprat 2, soba 14 — "
            const names = {}
            const notes = {}
            for (const i of [1, 7, 13, 22, 31]) {
                names[i] = i % 2 ? longName : "حاسوب الاستقبال في الطابق الثاني " + longName
                notes[i] = "ملاحظة طويلة جدا " + longName
            }
            verify(testFleet.push(40, notes, names))
            tryVerify(() => page.count === 44)
            compare(idleFrames(), 0, "the first list")

            for (let i = 0; i < 400 && !page.atYEnd; ++i) {
                mouseWheel(page, 600, 600, 0, -120)
                wait(10)
            }
            verify(page.atYEnd)
            compare(idleFrames(), 0, "scrolled to the end")

            verify(testFleet.push(40))
            wait(100)
            compare(idleFrames(), 0, "the normal list")

            verify(testFleet.push(10000))
            tryVerify(() => page.count === 10004)
            wait(100)
            // Rows were inserted above the ones in view: the view stays on
            // them (it once stayed over no rows at all, drawing every frame).
            verify(page.indexAt(40, page.contentY + 10) >= 0, "rows in view")
            compare(idleFrames(), 0, "the big list")

            // From the top of the short list, the big list shows its top.
            verify(testFleet.push(40))
            tryVerify(() => page.count === 44)
            page.positionViewAtBeginning()
            compare(idleFrames(), 0, "the short list again, at its top")
            verify(testFleet.push(10000))
            tryVerify(() => page.count === 10004)
            wait(100)
            verify(page.atYBeginning, "the view shows the top")
            const bottom = page.indexAt(40, page.contentY + page.height - 10)
            verify(bottom >= 0 && bottom < 20, "the rows at the top are in view, row " + bottom)
            verify(!page.atYEnd, "a new list does not move the view to its end")
            compare(idleFrames(), 0, "the big list, at its top")

            // The scroll bar's thumb dragged down a third of the way and let go.
            const bar = page.ScrollBar.vertical
            verify(bar !== null)
            const x = bar.width / 2
            let y = bar.topPadding + bar.position * bar.availableHeight + 4
            mousePress(bar, x, y)
            for (let i = 0; i < 30; ++i) {
                y += 9
                mouseMove(bar, x, y)
                wait(16)
            }
            mouseRelease(bar, x, y)
            verify(page.contentY - page.originY > page.contentHeight / 4, "the thumb moved the list")
            verify(page.indexAt(40, page.contentY + 10) >= 0, "rows in view after the drag")
            compare(idleFrames(), 0, "after the thumb was let go")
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
