import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// A button with a leading icon and its label as written (no capitals):
// "filled" (primary), "outlined" (thin border) or "danger" (filled in the
// theme's error colour). Disabled, a filled button keeps a visible shape: a
// light tint of the text colour with muted text, in both appearances.
Button {
    id: b
    property string iconName: ""
    property string kind: "filled"
    readonly property color foreground: !enabled ? Theme.muted
                                      : kind === "filled" ? Theme.onPrimary
                                      : kind === "danger" ? "#FFFFFF"
                                      : Theme.primary

    flat: kind === "outlined"
    Material.elevation: 0
    leftPadding: iconName !== "" ? 14 : 18
    rightPadding: 18
    font.capitalization: Font.MixedCase
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        implicitHeight: 48
        color: "transparent"
        Rectangle {
            id: shape
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: 6
            radius: height / 2
            color: b.kind === "outlined" ? (b.hovered && b.enabled ? Theme.tint(Theme.primary, 0.08) : "transparent")
                 : !b.enabled ? Theme.tint(Theme.onSurface, 0.10)
                 : b.kind === "danger" ? Theme.error
                 : b.hovered ? Qt.lighter(Theme.primary, 1.12) : Theme.primary
            border.width: b.kind === "outlined" ? 1 : 0
            border.color: b.enabled ? Theme.outline : Theme.outlineVariant
            FocusRing {
                control: b
                cornerRadius: shape.radius
            }
        }
    }

    contentItem: RowLayout {
        spacing: 8
        Icon {
            visible: b.iconName !== ""
            name: b.iconName
            size: 18
            color: b.foreground
        }
        Text {
            text: b.text
            color: b.foreground
            font.pixelSize: 14
            font.weight: Font.Medium
        }
    }
}
