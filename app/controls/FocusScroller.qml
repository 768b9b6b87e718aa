import QtQuick
import Remote

// Keeps the item with keyboard focus in view of `flickable`: tabbing into a
// tile below the visible part of a page scrolls it into view.
QtObject {
    property Flickable flickable
    readonly property Item focused: flickable ? flickable.Window.activeFocusItem : null

    onFocusedChanged: {
        if (!focused || !flickable)
            return
        let inside = false
        for (let it = focused; it; it = it.parent) {
            if (it === flickable.contentItem) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const top = focused.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + focused.height
        if (top < flickable.contentY)
            flickable.contentY = Math.max(flickable.originY, top - 16)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = bottom - flickable.height + 16
    }
}
