import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// The touch session bar under the remote image in the compact layout: how a
// finger is read, zoom, the on-screen keyboard and the shortcut menu.
Rectangle {
    id: bar
    // The session's ScreenViewController.
    property ScreenViewController controller
    // The current TouchMode (0 pan, 1 drag, 2 scroll).
    property int mode: 0
    // Whether the hidden soft-keyboard field has focus.
    property bool keyboardOpen: false
    // {id, label} entries of the shortcut menu.
    property var shortcutItems: []
    // Bottom inset of the system (gesture bar, home indicator).
    property real bottomInset: 0

    signal modeChosen(int mode)
    signal keyboardToggled()
    signal shortcutChosen(string id)
    // The shortcut menu (the page hands the keyboard focus on as it opens
    // and closes).
    readonly property alias shortcutMenu: shortcutMenu

    readonly property real scale: controller ? controller.scale : 1
    readonly property color lightBlue: "#93C5FD"

    color: "#111827"
    implicitHeight: row.implicitHeight + 12 + bottomInset

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        anchors.leftMargin: 8
        anchors.rightMargin: 4
        spacing: 2

        // 1. Mode selector: three joined segments, exactly the current one selected.
        Row {
            objectName: "modeSelector"
            spacing: -1
            Repeater {
                model: [{icon: "open_with"}, {icon: "mouse"}, {icon: "swap_vert"}]
                AbstractButton {
                    id: segment
                    required property var modelData
                    required property int index
                    readonly property bool selected: bar.mode === index
                    objectName: "modeSegment" + index
                    // Controls of the bar never take the keyboard from the remote screen.
                    focusPolicy: Qt.NoFocus
                    implicitWidth: 48
                    implicitHeight: 36
                    hoverEnabled: true
                    onClicked: bar.modeChosen(index)
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    ToolTip.text: TouchModeTexts.tooltip(index)
                    background: Item {
                        clip: true
                        Rectangle {
                            x: segment.index === 0 ? 0 : -20
                            width: parent.width + (segment.index === 0 ? 0 : 20) + (segment.index === 2 ? 0 : 20)
                            height: parent.height
                            radius: segment.index === 0 || segment.index === 2 ? 18 : 0
                            color: segment.selected ? "#1E3A5F" : "transparent"
                            border.width: 1
                            border.color: "#4B5563"
                        }
                        Rectangle {
                            visible: segment.index > 0
                            width: 1
                            height: parent.height
                            color: "#4B5563"
                        }
                    }
                    contentItem: Icon {
                        name: segment.modelData.icon
                        size: 20
                        color: segment.selected ? bar.lightBlue : "white"
                    }
                }
            }
        }

        // 2. Flexible space.
        Item { Layout.fillWidth: true }

        // 3. Zoom group.
        IconButton {
            objectName: "zoomOut"
            iconName: "remove"
            iconColor: "white"
            tip: SessionBar.zoomOutTip
            enabled: SessionBar.canZoomOut(bar.scale)
            onClicked: bar.controller.zoomBy(SessionBar.zoomOutFactor)
        }
        AbstractButton {
            objectName: "zoomReset"
            focusPolicy: Qt.NoFocus
            implicitWidth: 46
            implicitHeight: 36
            onClicked: bar.controller.reset()
            contentItem: Text {
                objectName: "zoomText"
                text: SessionBar.zoomText(bar.scale)
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Item {}
        }
        IconButton {
            objectName: "zoomIn"
            iconName: "add"
            iconColor: "white"
            tip: SessionBar.zoomInTip
            enabled: SessionBar.canZoomIn(bar.scale)
            onClicked: bar.controller.zoomBy(SessionBar.zoomInFactor)
        }

        // 4. On-screen keyboard.
        IconButton {
            objectName: "keyboardButton"
            iconName: bar.keyboardOpen ? "keyboard_hide" : "keyboard"
            iconColor: bar.keyboardOpen ? bar.lightBlue : "white"
            tip: SessionBar.keyboardTip(bar.keyboardOpen)
            // Keep the hidden field's focus while pressing, so the press toggles it.
            focusPolicy: Qt.NoFocus
            onClicked: bar.keyboardToggled()
        }

        // 5. Shortcut menu.
        IconButton {
            id: menuButton
            objectName: "barShortcutButton"
            iconName: "more_vert"
            iconColor: "white"
            tip: SessionBar.shortcutsTip
            tipSuppressed: shortcutMenu.visible
            onClicked: shortcutMenu.open()
            ShortcutMenu {
                id: shortcutMenu
                y: -height
                items: bar.shortcutItems
                onChosen: id => bar.shortcutChosen(id)
            }
        }
    }
}
