import QtQuick
import QtTest
import Remote

// The history pages load without a server: each shows its load error (or,
// for a device that is not listed, "Uređaj više ne postoji") at both widths.
// Against a server that answers, a reload or a period change keeps the rows
// shown and the list where it was.
Item {
    id: root
    width: 1360
    height: 820

    Component { id: sessions; SessionsPage { anchors.fill: parent; relay: testRelay } }
    Component { id: report; ReportPage { anchors.fill: parent; relay: testRelay } }
    Component { id: events; EventsPage { anchors.fill: parent; relay: testRelay } }
    Component { id: fleetSessions; SessionsPage { anchors.fill: parent; relay: testFleet.relay } }
    Component { id: fleetEvents; EventsPage { anchors.fill: parent; relay: testFleet.relay } }
    Component { id: fleetDetail; DeviceDetailPage { anchors.fill: parent; relay: testFleet.relay; deviceId: "pc-0000" } }
    Component { id: detail; DeviceDetailPage { anchors.fill: parent; relay: testRelay; deviceId: "nema" } }

    TestCase {
        name: "HistoryPages"
        when: windowShown

        // Texts the user can see: every visible Text in the page's tree
        // (a Text's `visible` is false whenever one of its parents is hidden).
        function visibleTexts(item) {
            let out = []
            if (!item || !item.visible)
                return out
            if (item.text !== undefined && item.font !== undefined && item.text !== "")
                out.push(item.text)
            const kids = item.children || []
            let hasContent = false
            for (let i = 0; i < kids.length; ++i) {
                hasContent = hasContent || kids[i] === item.contentItem
                out = out.concat(visibleTexts(kids[i]))
            }
            if (item.contentItem && item.contentItem !== item && !hasContent)
                out = out.concat(visibleTexts(item.contentItem))
            return out
        }

        function test_pagesShowTheirLoadError_data() {
            return [
                {tag: "sessions wide", page: sessions, width: 1360, title: "Ne mogu da učitam sesije"},
                {tag: "sessions narrow", page: sessions, width: 400, title: "Ne mogu da učitam sesije"},
                {tag: "report wide", page: report, width: 1360, title: "Ne mogu da učitam podatke"},
                {tag: "report narrow", page: report, width: 400, title: "Ne mogu da učitam podatke"},
                {tag: "events wide", page: events, width: 1360, title: "Ne mogu da učitam dnevnik"},
                {tag: "events narrow", page: events, width: 400, title: "Ne mogu da učitam dnevnik"},
            ]
        }
        function test_pagesShowTheirLoadError(data) {
            root.width = data.width
            const page = createTemporaryObject(data.page, root)
            verify(page !== null)
            tryCompare(page.model_, "state", Load.State.failed)
            compare(page.model_.errorText, "Bad state: nije povezan na server")
            // What the user sees: the page's own title over the error text.
            tryVerify(function() { return visibleTexts(page).indexOf(data.title) >= 0 }, 3000,
                      "visible: " + JSON.stringify(visibleTexts(page)))
            verify(visibleTexts(page).indexOf("Bad state: nije povezan na server") >= 0)
        }

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = [].concat(Array.from(item.children || []), item.contentItem ? [item.contentItem] : [])
            for (const kid of kids) {
                const found = kid !== item ? findByName(kid, name) : null
                if (found)
                    return found
            }
            return null
        }

        function test_reloadKeepsThePlace_data() {
            return [
                {tag: "sessions", page: fleetSessions, type: "sessions"},
                {tag: "events", page: fleetEvents, type: "events"},
            ]
        }
        function test_reloadKeepsThePlace(data) {
            root.width = 1360
            verify(testFleet.start())
            verify(testFleet.push(40))
            const page = createTemporaryObject(data.page, root)
            verify(page !== null)
            verify(testFleet.answer(data.type, 300))
            tryCompare(page.model_, "state", Load.State.done)
            tryVerify(() => page.count >= 300)  // sessions: and their days' headers
            const rows = page.count
            page.positionViewAtIndex(150, ListView.Beginning)
            wait(50)
            const contentY = page.contentY
            const item = page.itemAtIndex(150)
            verify(item !== null)
            const progress = findByName(page.headerItem, "reloadProgress")
            verify(progress !== null)
            verify(!progress.visible)

            // "Osveži", and for the sessions a period change: while the new
            // rows are on their way the old ones stay, under a progress bar.
            const reloads = data.type === "sessions" ? [() => page.model_.reload(), () => page.model_.period = 3]
                                                     : [() => page.model_.reload()]
            for (const reload of reloads) {
                reload()
                wait(50)
                compare(page.model_.state, Load.State.loading)
                verify(progress.visible)
                compare(page.count, rows)
                compare(page.contentY, contentY)
                verify(page.itemAtIndex(150) === item, "the rows stay while loading")

                verify(testFleet.answer(data.type, 300))
                tryCompare(page.model_, "state", Load.State.done)
                wait(50)
                verify(!progress.visible)
                compare(page.count, rows)
                compare(page.contentY, contentY)
                verify(page.itemAtIndex(150) === item, "the same rows came back in place")
            }
        }

        // A device renamed in a pushed list: the events page shows the new
        // name at once, without a reload, in the rows and the device filter.
        function test_eventsFollowARename() {
            verify(testFleet.start())
            verify(testFleet.push(40))
            const page = createTemporaryObject(fleetEvents, root)
            verify(page !== null)
            verify(testFleet.answer("events", 80))
            tryCompare(page.model_, "state", Load.State.done)
            tryCompare(page, "count", 80)
            tryVerify(() => page.itemAtIndex(0) !== null)
            compare(page.itemAtIndex(0).ev.heading, "Računar 0000")
            const item = page.itemAtIndex(0)

            verify(testFleet.push(40, {}, {"0": "Prijem"}))
            tryVerify(() => page.itemAtIndex(0).ev.heading === "Prijem")
            verify(page.itemAtIndex(0) === item)
            compare(page.itemAtIndex(1).ev.heading, "Računar 0001")
            verify(page.model_.deviceChoices.indexOf("Prijem") >= 0)
            verify(page.model_.deviceChoices.indexOf("Računar 0000") < 0)
            compare(page.model_.state, Load.State.done)
        }

        // A device with 5,000 sessions and 5,000 events: its page makes only
        // the rows on screen, on either tab, and a tab switch makes no more.
        function test_detailTabsMakeOnlyTheRowsOnScreen() {
            verify(testFleet.start())
            verify(testFleet.push(40))
            const page = createTemporaryObject(fleetDetail, root)
            verify(page !== null)
            verify(testFleet.answer("sessions", 5000))
            verify(testFleet.answer("events", 5000))
            tryCompare(page.model_, "state", Load.State.done)
            const list = findByName(page, "detailList")
            verify(list !== null)
            tryCompare(list, "count", 5000)
            const tabs = findByName(list.headerItem, "detailTabs")
            verify(tabs !== null)
            for (const tab of [1, 0, 1]) {
                mouseClick(tabs.itemAt(tab))
                compare(page.tab, tab)
                tryCompare(list, "count", 5000)
                wait(20)
                verify(list.contentItem.children.length < 60,
                       "delegates made: " + list.contentItem.children.length)
                const first = list.itemAtIndex(0)
                verify(first !== null)
                compare(tab === 0 ? first.modelData.title !== undefined : first.modelData.text !== undefined, true)
            }
            // Scrolled far down, the rows are still made as they come into view.
            list.positionViewAtIndex(4000, ListView.Beginning)
            wait(20)
            verify(list.itemAtIndex(4000) !== null)
            verify(list.contentItem.children.length < 60)
        }

        // The device page's dialogs report no binding loop when the page is
        // laid out at another width while they are closed.
        function test_detailDialogsReportNoBindingLoop() {
            failOnWarning(/Binding loop/)
            verify(testFleet.start())
            verify(testFleet.push(3))
            const page = createTemporaryObject(fleetDetail, root)
            verify(page !== null)
            verify(testFleet.answer("sessions", 3))
            verify(testFleet.answer("events", 3))
            tryCompare(page.model_, "state", Load.State.done)
            for (const w of [400, 1360, 800]) {
                root.width = w
                wait(20)
            }
            root.width = 1360
        }

        function test_unknownDeviceHasItsEmptyState() {
            const page = createTemporaryObject(detail, root)
            verify(page !== null)
            compare(page.model_.exists, false)
            compare(page.model_.title, "")
            tryVerify(function() { return visibleTexts(page).indexOf("Uređaj više ne postoji") >= 0 }, 3000,
                      "visible: " + JSON.stringify(visibleTexts(page)))
        }
    }
}
