import QtQuick
import QtTest
import Remote

// The history pages load without a server: each shows its load error (or,
// for a device that is not listed, "Uređaj više ne postoji") at both widths.
Item {
    id: root
    width: 1360
    height: 820

    Component { id: sessions; SessionsPage { anchors.fill: parent; relay: testRelay } }
    Component { id: report; ReportPage { anchors.fill: parent; relay: testRelay } }
    Component { id: events; EventsPage { anchors.fill: parent; relay: testRelay } }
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
