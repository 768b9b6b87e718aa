import QtQuick
import Remote

// A flat card: surface colour, 14 px corners, a thin outline.
Rectangle {
    radius: Theme.cardRadius
    color: Theme.surface
    border.width: 1
    border.color: Theme.outlineVariant
}
