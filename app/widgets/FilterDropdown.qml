import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Remote

// An outlined dropdown: "Svi" (no filter) and then one entry per item.
// Recreated whenever the label, the value or the number of items changes, so
// that a selection changed from outside is shown.
Loader {
    id: fd
    property string label
    property string icon: "filter_list"
    property var value: undefined
    property var items: []
    signal changed(var value)
    implicitWidth: 230
    implicitHeight: 50

    readonly property string _key: label + "\u0001" + (value === undefined || value === null ? "\u0002" : value)
                                   + "\u0001" + items.length
    on_KeyChanged: { active = false; active = true }

    sourceComponent: Item {
        implicitWidth: fd.implicitWidth
        implicitHeight: fd.implicitHeight
        OutlinedCombo {
            anchors.fill: parent
            label: fd.label
            icon: fd.icon
            model: Ui.filterEntries(fd.items)
            textRole: "label"
            currentIndex: Ui.filterIndex(fd.items, fd.value)
            onActivated: index => fd.changed(model[index].value)
        }
    }
}
