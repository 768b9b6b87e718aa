import QtQuick
import QtQuick.Controls
import Remote

// An outlined dropdown: "Svi" (no filter) and then one entry per item.
// Recreated whenever the label, the value or the number of items changes, so
// that a selection changed from outside is shown. A value no longer among the
// items stays in force and is shown as the last entry. Choosing an entry
// emits changed(value), undefined for "Svi".
Item {
    id: fd
    property string label
    property string icon: "filter_list"
    property var value: undefined
    property var items: []
    readonly property alias combo: loader.item
    signal changed(var value)
    implicitWidth: 230
    implicitHeight: 50

    readonly property string _key: label + "\u0001" + (value === undefined || value === null ? "\u0002" : value)
                                   + "\u0001" + items.length
    on_KeyChanged: {
        loader.active = false
        loader.active = true
    }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: OutlinedCombo {
            label: fd.label
            icon: fd.icon
            model: Ui.filterEntries(fd.items, fd.value)
            textRole: "label"
            currentIndex: Ui.filterIndex(fd.items, fd.value)
            onActivated: index => fd.changed(model[index].value)
        }
    }
}
