import QtQuick
import QtQuick.Controls

// The "Prečice" menu: one entry per shortcut ({id, label}), answering its id.
// As wide as its widest entry, so no label is cut. It owns the keyboard while
// open: the arrows move, Enter or Space picks, Escape closes.
Menu {
    id: menu
    property var items: []
    signal chosen(string id)
    // Set by the page while the menu fades out.
    property bool _hiding: false

    modal: true
    focus: true

    width: {
        let w = 200
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                w = Math.max(w, entry.implicitWidth)
        }
        return w + leftPadding + rightPadding
    }

    Instantiator {
        model: menu.items
        delegate: MenuItem {
            required property var modelData
            text: modelData.label
            font.capitalization: Font.MixedCase
            Accessible.name: modelData.label
            onTriggered: menu.chosen(modelData.id)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
