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

        function test_pagesShowTheirLoadError_data() {
            return [
                {tag: "sessions wide", page: sessions, width: 1360},
                {tag: "sessions narrow", page: sessions, width: 400},
                {tag: "report wide", page: report, width: 1360},
                {tag: "report narrow", page: report, width: 400},
                {tag: "events wide", page: events, width: 1360},
                {tag: "events narrow", page: events, width: 400},
            ]
        }
        function test_pagesShowTheirLoadError(data) {
            root.width = data.width
            const page = createTemporaryObject(data.page, root)
            verify(page !== null)
            tryCompare(page.model_, "state", Load.State.failed)
            compare(page.model_.errorText, "Bad state: nije povezan na server")
        }

        function test_unknownDeviceHasItsEmptyState() {
            const page = createTemporaryObject(detail, root)
            verify(page !== null)
            compare(page.model_.exists, false)
            compare(page.model_.title, "")
        }
    }
}
