import QtQuick
import QtQuick.Controls
import Remote

// A filled button for the rows of long lists, made of plain items: a
// Controls button per row is slow to create, and a search that brings a
// screenful of new rows makes one per row at once.
//
// With a `label` it is a capsule with icon and label; without one a round
// icon button whose `tip` shows on hover and keyboard focus. Either way the
// tip (else the label) is its name for screen readers. It is one Tab stop;
// Enter, Return and Space press it. Disabled, it keeps a readable grey look.
Item {
    id: button
    property string iconName
    property string label
    property string tip
    readonly property bool visualFocus: activeFocus
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: tap.pressed
    signal clicked()

    implicitWidth: label !== "" ? content.implicitWidth + 14 + 18 : 40
    implicitHeight: 40
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: tip !== "" ? tip : label
    Accessible.onPressAction: if (enabled) button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.enabled ? Theme.primary : Theme.tint(Theme.onSurface, 0.08)
        // Hover and press: a veil of the label's colour.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onPrimary
            opacity: !button.enabled ? 0 : button.pressed ? 0.16 : button.hovered ? 0.08 : 0
        }
    }
    Row {
        id: content
        x: button.label !== "" ? 14 : (button.width - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.iconName
            size: button.label !== "" ? 18 : 20
            color: button.enabled ? Theme.onPrimary : Theme.muted
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.label !== ""
            text: button.label
            color: button.enabled ? Theme.onPrimary : Theme.muted
            font.pixelSize: 14
            font.weight: Font.Medium
        }
    }
    FocusRing {
        control: button
        cornerRadius: button.height / 2
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        id: tap
        onTapped: button.clicked()
    }

    ToolTip.visible: label === "" && tip !== "" && (hovered || visualFocus)
    ToolTip.delay: 500
    ToolTip.text: tip
}
