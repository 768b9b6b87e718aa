import QtQuick
import QtQuick.Controls

// The "Prečice" menu: one entry per shortcut ({id, label}), answering its id.
Menu {
    id: menu
    property var items: []
    signal chosen(string id)

    Instantiator {
        model: menu.items
        delegate: MenuItem {
            required property var modelData
            text: modelData.label
            font.capitalization: Font.MixedCase
            onTriggered: menu.chosen(modelData.id)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
