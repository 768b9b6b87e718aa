import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Remote

// A round icon button with an optional tooltip; `tonal` gives it a filled
// tonal background, `filled` the primary colour.
RoundButton {
    id: ib
    property string iconName: ""
    property string tip: ""
    property bool tonal: false
    property bool filled: false
    property real iconSize: 20
    property color iconColor: filled ? (enabled ? Theme.onPrimary : Theme.muted) : tonal ? Theme.onTonal : Theme.muted
    flat: !tonal && !filled
    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    focusPolicy: Qt.TabFocus
    Material.background: filled ? (enabled ? Theme.primary : Theme.tint(Theme.onSurface, 0.08))
                                 : tonal ? Theme.tonal : "transparent"
    Material.elevation: 0
    contentItem: Icon {
        name: ib.iconName
        size: ib.iconSize
        color: ib.iconColor
        opacity: ib.enabled ? 1 : 0.38
    }
    // Screen readers and keyboard users get the tooltip as the button's name.
    Accessible.name: tip
    ToolTip.visible: tip !== "" && hovered
    ToolTip.delay: 500
    ToolTip.text: tip
}
