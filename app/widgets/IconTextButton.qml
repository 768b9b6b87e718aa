import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// A button with a leading icon and its label as written (no capitals):
// "filled" (primary), "outlined" (thin border) or "danger" (filled in the
// theme's error colour).
Button {
    id: b
    property string iconName: ""
    property string kind: "filled"
    readonly property color foreground: kind === "filled" ? Theme.onPrimary
                                      : kind === "danger" ? "#FFFFFF"
                                      : Theme.primary

    highlighted: kind === "filled"
    flat: kind === "outlined"
    Material.elevation: 0
    Material.background: kind === "danger" ? Theme.error : undefined
    leftPadding: iconName !== "" ? 14 : 18
    rightPadding: 18
    font.capitalization: Font.MixedCase

    background.visible: kind !== "outlined"
    Rectangle {
        visible: b.kind === "outlined"
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        radius: height / 2
        color: b.hovered && b.enabled ? Theme.tint(Theme.primary, 0.08) : "transparent"
        border.width: 1
        border.color: b.enabled ? Theme.outline : Theme.outlineVariant
        z: -1
    }

    contentItem: RowLayout {
        spacing: 8
        opacity: b.enabled ? 1 : 0.45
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
