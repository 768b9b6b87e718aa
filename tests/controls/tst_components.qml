import QtQuick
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
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
