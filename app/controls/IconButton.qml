import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Remote

// A round icon button with an optional tooltip; `tonal` gives it a filled
// tonal background, `filled` the primary colour. The tooltip is also its name
// for screen readers; `tipSuppressed` hides the tooltip (while the menu the
// button opened covers the same place).
RoundButton {
    id: ib
    property string iconName: ""
    property string tip: ""
    property bool tonal: false
    property bool filled: false
    property bool tipSuppressed: false
    property real iconSize: 20
    property color iconColor: filled ? (enabled ? Theme.onPrimary : Theme.muted) : tonal ? Theme.onTonal : Theme.muted
    flat: !tonal && !filled
    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: tip
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Material.background: filled ? (enabled ? Theme.primary : Theme.tint(Theme.onSurface, 0.08))
                                 : tonal ? Theme.tonal : "transparent"
    Material.elevation: 0
    contentItem: Icon {
        name: ib.iconName
        size: ib.iconSize
        color: ib.iconColor
        opacity: ib.enabled ? 1 : 0.38
    }
    FocusRing {
        control: ib
        gap: -2
        cornerRadius: ib.width / 2
    }
    ToolTip.visible: tip !== "" && !tipSuppressed && (hovered || visualFocus)
    ToolTip.delay: 500
    ToolTip.text: tip
}
