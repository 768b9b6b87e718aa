import QtQuick
import QtQuick.Controls
import QtTest
import Remote

// Shared components: the period picker, the filter dropdown and the snack bar.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: periodComponent
        PeriodDropdown {}
    }
    Component {
        id: filterComponent
        FilterDropdown {
            label: "Klijent"
        }
    }
    Component {
        id: snackComponent
        Item {
            anchors.fill: parent
            property alias bar: bar
            SnackBar { id: bar }
        }
    }
    Component {
        id: dialogComponent
        Item {
            id: holder
            height: 600
            property alias dialog: dialog
            property string text: ""
            AppDialog {
                id: dialog
                anchors.centerIn: parent
                width: Math.min(holder.width - 48, 420)
                title: "Ukloni uređaj?"
                Label {
                    width: parent.width
                    text: holder.text
                    wrapMode: Text.WordWrap
                }
                footer: DialogButtonBox {
                    Button { text: "Otkaži"; flat: true; DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
                }
            }
        }
    }
    Component {
        id: narrowSnackComponent
        Item {
            width: 400
            height: 600
            property alias bar: bar
            SnackBar { id: bar }
        }
    }

    Component {
        id: statRowComponent
        StatRow {}
    }

    TestCase {
        name: "Components"
        when: windowShown

        function test_periodPicker() {
            const p = createTemporaryObject(periodComponent, root, {value: 3})
            compare(p.implicitWidth, 230)
            compare(p.count, 6)
            compare(p.currentText, "Ovaj mesec")
            const spy = createTemporaryObject(spyComponent, root, {target: p, signalName: "changed"})
            p.activated(5)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 5)
        }

        function test_filterWithoutItemsOffersSviAlone() {
            const f = createTemporaryObject(filterComponent, root, {items: []})
            tryVerify(() => f.combo !== null)
            const combo = f.combo
            compare(combo.count, 1)
            compare(combo.currentText, "Svi")
            f.items = ["Acme", "Zora"]
            f.value = "Zora"
            tryVerify(() => f.combo && f.combo.currentText === "Zora")
        }

        function test_snackReplacesTheNoticeOnScreen() {
            const holder = createTemporaryObject(snackComponent, root)
            Snack.showSnack("Prvo")
            Snack.showSnack("Sačuvano")
            compare(holder.bar.text, "Sačuvano")
        }

        // The cards' labels are read whole at every width a page gives them:
        // on a narrow screen (two cards a line) a long label wraps instead of
        // being cut. The widths are the content of 360 and 400 wide windows,
        // the two-column and the one-line layouts.
        function test_statLabelsAreNeverCut_data() {
            const cards = labels => labels.map(l => ({label: l, value: "123 h 45 min", icon: "timer"}))
            const sets = {
                "device": cards(["Sesija (30 dana)", "Vreme podrške (30 dana)", "Ukupno vreme podrške"]),
                "sessions": cards(["Sesija", "Ukupno vreme", "Za obračun", "Prosečno trajanje"])
            }
            const rows = []
            for (const set of Object.keys(sets))
                for (const width of [328, 368, 600, 901, 1200])
                    rows.push({tag: set + " " + width, cards: sets[set], width: width})
            return rows
        }
        function test_statLabelsAreNeverCut(data) {
            const row = createTemporaryObject(statRowComponent, root, {width: data.width, cards: data.cards})
            waitForRendering(row)
            let seen = 0
            for (let i = 0; i < row.children.length; ++i) {
                const card = row.children[i]
                const label = findChild(card, "statLabel")
                if (!label)
                    continue
                ++seen
                verify(!label.truncated, label.text + " is cut at " + label.width + " px")
                verify(label.y + label.height <= card.height, label.text + " leaves its card")
            }
            compare(seen, data.cards.length)
        }

        // A dialog laid out at other widths while closed reports no binding
        // loop, and on the software scene graph (these tests') it is drawn
        // on its own background: its text does not float over the dimmed page.
        function test_dialogHasItsBackgroundAndNoBindingLoop() {
            failOnWarning(/Binding loop/)
            const holder = createTemporaryObject(dialogComponent, root, {width: 0})
            holder.text = "Uređaj će biti uklonjen sa liste. Istorija sesija ostaje sačuvana."
            for (const w of [800, 400, 800]) {
                holder.width = w
                wait(20)
            }
            holder.dialog.open()
            tryCompare(holder.dialog, "opened", true)
            const title = findChild(holder.dialog.contentItem, "dialogTitle")
            compare(title.text, "Ukloni uređaj?")
            const image = grabImage(root)
            const inside = holder.dialog.contentItem.mapToItem(root, holder.dialog.contentItem.width - 4,
                                                               title.height + 4)
            const dim = image.pixel(4, 4)
            const back = image.pixel(inside.x, inside.y)
            verify(!Qt.colorEqual(back, dim), "the dialog's background is drawn: " + back + " vs " + dim)
            compare(back.r, back.g)
            verify(back.r > 0.9, "light background: " + back)
            holder.dialog.close()
        }

        // At 400 wide a 120-character name without spaces is cut in its
        // middle (start and extension kept); a long sentence wraps whole.
        // The full text stays for the tooltip and the screen reader.
        function test_snackCutsOnlyWordsTooWideForIt_data() {
            const name = "a".repeat(58) + "-sredina-" + "z".repeat(49) + ".pdf"
            return [
                {tag: "long name", text: "Preuzeto: " + name, cut: true},
                {tag: "long sentence", text: "Nema veze sa serverom: sesija ne može da počne dok se veza ne obnovi.",
                 cut: false}
            ]
        }
        function test_snackCutsOnlyWordsTooWideForIt(data) {
            const holder = createTemporaryObject(narrowSnackComponent, root)
            const label = findChild(holder, "snackText")
            Snack.showSnack(data.text)
            tryCompare(holder.bar, "opacity", 1)
            compare(label.Accessible.name, data.text)
            compare(label.ToolTip.text, data.text)
            if (data.cut) {
                verify(label.text.startsWith("Preuzeto: aaaa"), label.text)
                verify(label.text.endsWith("zzz.pdf"), label.text)
                verify(label.text.indexOf("…") > 0, label.text)
                compare(label.lineCount, 2)
            } else {
                compare(label.text, data.text)
                verify(label.lineCount >= 2)
            }
            verify(label.contentWidth <= label.width + 0.5, label.contentWidth + " > " + label.width)
            verify(holder.bar.x >= 0 && holder.bar.x + holder.bar.width <= 400)
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
