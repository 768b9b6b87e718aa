import QtQuick
import Remote

// A glyph of the embedded Material icon font, named by its ligature.
Text {
    property string name
    property real size: 24
    text: name
    font.family: Theme.iconFont
    font.pixelSize: size
    color: Theme.onSurface
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
