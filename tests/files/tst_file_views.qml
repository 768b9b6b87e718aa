import QtQuick
import QtQuick.Controls
import QtTest
import Remote

// The file manager at 1000 and 1360 wide and the touch panel at 400 wide,
// against a transfer engine whose listings the test answers (fileFixture).
Item {
    id: root
    width: 1360
    height: 820

    Component {
        id: managerComponent
        FileManagerView {}
    }
    Component {
        id: panelComponent
        MobileFilePanel {}
    }
    SignalSpy {
        id: snacks
        target: Snack
        signalName: "requested"
    }

    readonly property var remoteTop: [
        {name: "Disk (C:)", path: "C:\\", dir: true, kind: "drive", size: 500000000000, free: 120000000000},
        {name: "Dokumenti", path: "C:\\Users\\Ana\\Documents", dir: true, kind: "special"}
    ]
    readonly property var remoteDocs: [
        {name: "Ugovori", path: "C:\\Users\\Ana\\Documents\\Ugovori", dir: true},
        {name: "racun.pdf", path: "C:\\Users\\Ana\\Documents\\racun.pdf", size: 2048},
        {name: "beleske.txt", path: "C:\\Users\\Ana\\Documents\\beleske.txt", size: 10}
    ]

    TestCase {
        id: test
        name: "FileViews"
        when: windowShown

        function init() {
            fileFixture.reset()
            snacks.clear()
        }

        function child(item, name) {
            const found = findChild(item, name)
            verify(found !== null, name + " exists")
            return found
        }

        function manager(width, version) {
            const view = createTemporaryObject(managerComponent, root, {
                files: fileFixture.files, deviceName: "Računovodstvo", agentVersion: version || "1.1.0",
                width: width, height: 720
            })
            verify(view !== null)
            return view
        }

        // The remote pane at the top level, then inside Documents.
        function openRemoteDocs(view) {
            tryVerify(() => fileFixture.pendingListings().indexOf("") >= 0)
            verify(fileFixture.answerListing("", "", remoteTop))
            const remote = child(view, "remotePane")
            tryCompare(child(remote, "paneRows"), "count", 2)
            compare(child(remote, "panePath").text, "Ovaj računar (udaljeni)")
            mouseClick(child(remote, "paneRows").itemAtIndex(1))
            tryVerify(() => fileFixture.pendingListings().indexOf("C:\\Users\\Ana\\Documents") >= 0)
            verify(child(remote, "paneSpinner").visible)
            verify(fileFixture.answerListing("C:\\Users\\Ana\\Documents", "C:\\Users\\Ana", remoteDocs))
            tryCompare(child(remote, "paneRows"), "count", 3)
            compare(child(remote, "panePath").text, "C:\\Users\\Ana\\Documents")
            return remote
        }

        function openLocalFolder(view) {
            view.model.local.open(fileFixture.localFolder)
            const local = child(view, "localPane")
            tryCompare(child(local, "paneRows"), "count", 4)
            return local
        }

        function test_layout_data() {
            return [{tag: "1000", width: 1000}, {tag: "1360", width: 1360}]
        }
        function test_layout(data) {
            const view = manager(data.width)
            openRemoteDocs(view)
            const local = child(view, "localPane")
            const remote = child(view, "remotePane")
            const bar = child(view, "middleBar")
            compare(bar.width, 152)
            compare(local.width, remote.width)
            verify(local.width + remote.width + 152 <= data.width)
            compare(child(local, "paneTitle").text, "Moj računar")
            compare(child(remote, "paneTitle").text, "Računovodstvo")
            // A file row's size and the folder's action.
            const rows = child(remote, "paneRows")
            compare(child(rows.itemAtIndex(1), "entrySecondLine").text, "2,00 KB")
            compare(child(rows.itemAtIndex(0), "entryAction").tip, "Preuzmi folder (ZIP)")
            compare(child(rows.itemAtIndex(1), "entryAction").tip, "Preuzmi")
            // A screen reader hears which entry each action acts on.
            compare(child(rows.itemAtIndex(1), "entryAction").Accessible.name, "Preuzmi racun.pdf")
            compare(child(rows.itemAtIndex(0), "entryAction").Accessible.name, "Preuzmi folder (ZIP) Ugovori")
            // Every text fits its row: nothing is cut at these widths.
            verify(child(rows.itemAtIndex(1), "entryName").truncated === false)
            verify(!child(view, "sendButton").enabled)
            verify(!child(view, "downloadButton").enabled)
        }

        // A name aligns as its own text reads: right-to-left names at the
        // right of their row (and of their transfer tile), others at the left.
        function test_names_align_as_their_text_reads() {
            const view = manager(1360)
            tryVerify(() => fileFixture.pendingListings().indexOf("") >= 0)
            const expected = {"racun.pdf": Text.AlignLeft, "تقرير.pdf": Text.AlignRight,
                              "שלום.txt": Text.AlignRight, "Ugovori": Text.AlignLeft}
            verify(fileFixture.answerListing("", "", [
                {name: "Ugovori", path: "C:\\Ugovori", dir: true},
                {name: "racun.pdf", path: "C:\\racun.pdf", size: 10},
                {name: "تقرير.pdf", path: "C:\\r.pdf", size: 10},
                {name: "שלום.txt", path: "C:\\s.txt", size: 10}]))
            const rows = child(child(view, "remotePane"), "paneRows")
            tryCompare(rows, "count", 4)
            for (let i = 0; i < 4; ++i) {
                const name = child(rows.itemAtIndex(i), "entryName")
                compare(name.effectiveHorizontalAlignment, expected[name.text], name.text)
            }
            fileFixture.addTransfer("download", "done", "تقرير.pdf", 10, 10, fileFixture.localFolder + "/r.pdf")
            fileFixture.addTransfer("download", "done", "racun.pdf", 10, 10, fileFixture.localFolder + "/racun.pdf")
            const list = child(child(view, "transfersView"), "transfersList")
            tryCompare(list, "count", 2)
            tryVerify(() => list.itemAtIndex(1) !== null)
            for (let j = 0; j < 2; ++j) {
                const title = child(list.itemAtIndex(j), "transferTitle")
                const rtl = title.text.indexOf("تقرير") >= 0
                compare(title.effectiveHorizontalAlignment, rtl ? Text.AlignRight : Text.AlignLeft, title.text)
            }
        }

        // Scrolling through 2,000 entries reuses a few rows instead of making
        // one per entry, and a reused row shows its new entry.
        function test_rows_are_reused_while_scrolling() {
            const view = manager(1360)
            tryVerify(() => fileFixture.pendingListings().indexOf("") >= 0)
            const many = []
            for (let i = 0; i < 2000; ++i) {
                const n = ("000" + i).slice(-4)
                many.push({name: "fajl " + n + ".txt", path: "C:\\f" + n + ".txt", size: i})
            }
            verify(fileFixture.answerListing("", "", many))
            const rows = child(child(view, "remotePane"), "paneRows")
            tryCompare(rows, "count", 2000)
            const made = new Set()
            for (let i = 0; i < 2000; i += 25) {
                rows.positionViewAtIndex(i, ListView.Beginning)
                rows.forceLayout()
                for (let c = 0; c < rows.contentItem.children.length; ++c)
                    made.add(rows.contentItem.children[c])
                compare(child(rows.itemAtIndex(i), "entryName").text, "fajl " + ("000" + i).slice(-4) + ".txt")
            }
            verify(made.size < 120, made.size + " rows made for 2,000 entries")
        }

        function test_top_level_drive_free_space() {
            const view = manager(1360)
            tryVerify(() => fileFixture.pendingListings().indexOf("") >= 0)
            fileFixture.answerListing("", "", remoteTop)
            const rows = child(child(view, "remotePane"), "paneRows")
            tryCompare(rows, "count", 2)
            compare(child(rows.itemAtIndex(0), "entrySecondLine").text, "slobodno 111,8 GB")
            verify(!child(rows.itemAtIndex(1), "entrySecondLine").visible)
        }

        function test_error_and_back_to_start() {
            const view = manager(1360)
            tryVerify(() => fileFixture.pendingListings().indexOf("") >= 0)
            verify(fileFixture.failListing("", "Pristup odbijen."))
            const remote = child(view, "remotePane")
            tryVerify(() => child(remote, "paneError").visible)
            verify(!child(remote, "paneRows").visible)
            mouseClick(child(remote, "paneBackToStart"))
            tryVerify(() => fileFixture.pendingListings().indexOf("") >= 0)
            verify(fileFixture.answerListing("", "", []))
            tryVerify(() => child(remote, "paneEmpty").visible)
        }

        function test_select_and_use_the_middle_bar() {
            const view = manager(1360)
            const remote = openRemoteDocs(view)
            const local = openLocalFolder(view)
            mouseClick(child(remote, "paneRows").itemAtIndex(1))  // racun.pdf
            tryCompare(child(view, "downloadButton"), "enabled", true)
            verify(!child(view, "sendButton").enabled)
            mouseClick(child(local, "paneRows").itemAtIndex(1))  // izvestaj.pdf (after the folder)
            tryCompare(child(view, "sendButton"), "enabled", true)
            mouseClick(child(view, "downloadButton"))
            tryCompare(snacks, "count", 1)
            compare(snacks.signalArguments[0][0], "Preuzimam „racun.pdf\"…")
            const sent = fileFixture.sent().join("\n")
            verify(sent.indexOf("\"type\":\"file-get\"") >= 0, sent)
        }

        // Without a mouse: arrows move through the rows, Enter opens a
        // folder, Backspace goes up, and the middle bar's buttons are reached
        // with Tab and pressed with Space.
        // A send reached the engine: its offer went to the relay.
        function offered() {
            return fileFixture.sent().some(m => m.indexOf("file-offer") >= 0)
        }

        function test_keyboard() {
            const view = manager(1360)
            const remote = openRemoteDocs(view)
            const rows = child(remote, "paneRows")
            rows.forceActiveFocus()
            keyClick(Qt.Key_Down)   // Ugovori (a folder: not selected)
            keyClick(Qt.Key_Down)   // racun.pdf
            compare(rows.currentIndex, 1)
            compare(view.model.remote.selectedRow, 1)
            verify(child(view, "downloadButton").enabled === false)  // the local pane is at its top level
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            tryVerify(() => fileFixture.pendingListings().indexOf("C:\\Users\\Ana\\Documents\\Ugovori") >= 0)
            fileFixture.answerListing("C:\\Users\\Ana\\Documents\\Ugovori", "C:\\Users\\Ana\\Documents", [])
            tryVerify(() => child(remote, "paneEmpty").visible)
            verify(child(remote, "paneDropArea").activeFocus)  // focus stays in the pane
            keyClick(Qt.Key_Backspace)
            tryVerify(() => fileFixture.pendingListings().indexOf("C:\\Users\\Ana\\Documents") >= 0)

            // Send a local file with the keyboard alone.
            fileFixture.answerListing("C:\\Users\\Ana\\Documents", "C:\\Users\\Ana", remoteDocs)
            const local = openLocalFolder(view)
            const localRows = child(local, "paneRows")
            localRows.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)  // izvestaj.pdf
            tryCompare(child(view, "sendButton"), "enabled", true)
            // Tab from the rows, past the rows' own buttons, to the middle bar.
            const send = child(view, "sendButton")
            for (let i = 0; i < 12 && !send.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(send.activeFocus, "Tab reaches \"Pošalji\"")
            const before = snacks.count
            keyClick(Qt.Key_Space)
            // A readable file in an open remote folder: sent, without a snack.
            tryVerify(() => offered(), 5000, "the file was offered to the remote computer")
            compare(snacks.count, before)
        }

        function test_icon_buttons_have_names() {
            const view = manager(1360)
            openRemoteDocs(view)
            const remote = child(view, "remotePane")
            compare(child(remote, "paneUp").Accessible.name, "Gore")
            compare(child(remote, "paneHome").Accessible.name, "Ovaj računar / koren")
            compare(child(remote, "paneRefresh").Accessible.name, "Osveži")
            compare(child(view, "fileManagerClose").Accessible.name, "Zatvori")
        }

        function test_drag_between_panes() {
            const view = manager(1360)
            const remote = openRemoteDocs(view)
            const local = openLocalFolder(view)
            const row = child(local, "paneRows").itemAtIndex(1)  // izvestaj.pdf
            const target = child(remote, "paneDropArea")
            const start = row.mapToItem(view, 40, row.height / 2)
            const end = target.mapToItem(view, target.width / 2, target.height / 2)
            mousePress(view, start.x, start.y)
            for (let i = 1; i <= 10; ++i)
                mouseMove(view, start.x + (end.x - start.x) * i / 10, start.y + (end.y - start.y) * i / 10)
            verify(child(view, "dragChip").visible)
            tryCompare(target.border, "width", 2)  // an acceptable item hovers
            mouseRelease(view, end.x, end.y)
            // The drop reached the send action: the file is offered, no snack.
            tryVerify(() => offered(), 5000, "the dropped file was offered to the remote computer")
            compare(snacks.count, 0)
            verify(!child(view, "dragChip").visible)
            const snacksBefore = snacks.count

            // Within its own pane a drag is refused: no highlight, nothing happens.
            const before = fileFixture.sent().length
            const row2 = child(remote, "paneRows").itemAtIndex(1)
            const s2 = row2.mapToItem(view, 40, row2.height / 2)
            mousePress(view, s2.x, s2.y)
            for (let i = 1; i <= 6; ++i)
                mouseMove(view, s2.x, s2.y + i * 12)
            compare(target.border.width, 0.5)
            mouseRelease(view, s2.x, s2.y + 72)
            wait(50)
            compare(fileFixture.sent().length, before)
            compare(snacks.count, snacksBefore)
        }

        // The list follows the engine in the turn after each change.
        function test_transfers_list() {
            const view = manager(1360)
            const list = child(view, "transfersView")
            verify(!list.visible)
            fileFixture.addTransfer("download", "running", "video.mp4", 10485760, 5242880, "")
            fileFixture.addTransfer("upload", "waiting", "a.txt", 10, 0, "C:\\Temp")
            tryVerify(() => list.visible)
            verify(!child(list, "clearFinished").visible)
            fileFixture.addTransfer("download", "done", "racun.pdf", 10, 10, fileFixture.localFolder + "/racun.pdf")
            fileFixture.addTransfer("upload", "failed", "b.zip", 10, 2, "C:\\Temp")
            fileFixture.addTransfer("download", "cancelled", "c.txt", 10, 2, "")
            fileFixture.addTransfer("download", "done", "d.txt", 10, 10, fileFixture.localFolder + "/d.txt")
            tryVerify(() => child(list, "clearFinished").visible)
            const lv = child(list, "transfersList")
            compare(lv.count, 6)
            verify(lv.height <= 200)
            waitForRendering(view)  // the button placed where it now shows
            mouseClick(child(list, "clearFinished"))
            tryCompare(lv, "count", 2)
            verify(!child(list, "clearFinished").visible)
        }

        function test_old_agent() {
            const view = manager(1360, "1.0")
            verify(child(view, "unsupportedAgent").visible)
            wait(20)
            compare(fileFixture.pendingListings().length, 0)
        }

        function test_panel_400() {
            const panel = createTemporaryObject(panelComponent, root, {
                files: fileFixture.files, deviceName: "Računovodstvo", agentVersion: "2.0", width: 400, height: 800
            })
            compare(child(panel, "panelTitle").text, "Fajlovi — Računovodstvo")
            tryVerify(() => fileFixture.pendingListings().indexOf("") >= 0)
            fileFixture.answerListing("", "", remoteTop)
            const pane = child(panel, "panelPane")
            tryCompare(child(pane, "paneRows"), "count", 2)
            mouseClick(child(panel, "sendFromPhone"))
            tryCompare(snacks, "count", 1)
            compare(snacks.signalArguments[0][0], "Prvo uđi u folder na udaljenom računaru.")
            verify(!panel.fileDialog.visible)
            compare(panel.fileDialog.title, "Izaberi fajl za slanje")

            mouseClick(child(pane, "paneRows").itemAtIndex(1))
            fileFixture.answerListing("C:\\Users\\Ana\\Documents", "C:\\Users\\Ana", remoteDocs)
            tryCompare(child(pane, "paneRows"), "count", 3)
            mouseClick(child(child(pane, "paneRows").itemAtIndex(0), "entryAction"))
            tryCompare(snacks, "count", 2)
            compare(snacks.signalArguments[1][0], "Pakujem „Ugovori\" i preuzimam…")
            // Nothing on the panel is wider than the panel.
            verify(child(panel, "sendFromPhone").width <= 400)
        }
    }
}
