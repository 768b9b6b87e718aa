import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// The session screen's top bar: back, the device's name and state, the
// session clock, the shortcut menu, the files button with its count of
// running transfers, and the end button.
ToolBar {
    id: bar

    required property SessionScreenModel session
    // The shortcut menu under the keyboard button (the page hands the
    // keyboard focus on as it opens and closes).
    readonly property alias shortcutMenu: topShortcutMenu

    Material.foreground: "white"
    Material.theme: Material.Dark
    implicitHeight: 56
    background: Rectangle { color: "#111827" }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 8
        spacing: 6

        IconButton {
            objectName: "backButton"
            iconName: "arrow_back"
            iconColor: "white"
            Accessible.name: "Nazad"
            onClicked: session._leave()
        }
        ColumnLayout {
            // Only what the actions leave: a long name is cut; any script
            // starts at the left.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            spacing: 0
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: session.title
                color: "white"
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                objectName: "sessionSubtitle"
                Layout.fillWidth: true
                visible: text !== ""
                text: session.subtitle
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        Pill {
            objectName: "sessionClock"
            visible: session.showClock
            label: session.clockText
            color: "#16A34A"
            icon: "circle"
        }
        IconButton {
            objectName: "shortcutMenuButton"
            visible: session.showShortcutMenu
            iconName: "keyboard"
            iconColor: "white"
            tip: SessionBar.shortcutsTip
            // The open menu stands where the tooltip would: no tooltip over it.
            tipSuppressed: topShortcutMenu.visible
            onClicked: topShortcutMenu.open()
            ShortcutMenu {
                id: topShortcutMenu
                objectName: "topShortcutMenu"
                // The page may be torn down while the menu still exists.
                y: parent ? parent.height : 0
                items: session.shortcutMenuItems
                onChosen: id => session._onShortcut(id)
            }
        }
        IconButton {
            objectName: "filesButton"
            visible: session.showFilesButton
            iconName: "folder"
            iconColor: "white"
            tip: "Fajlovi (slanje i preuzimanje)"
            onClicked: session._toggleFiles()
            Rectangle {
                objectName: "filesBadge"
                visible: session.activeTransfers > 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 2
                width: Math.max(16, badgeText.implicitWidth + 8)
                height: 16
                radius: 8
                color: "#DC2626"
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: session.activeTransfers
                    color: "white"
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
        Button {
            id: endButton
            objectName: "endButton"
            text: session.endButtonText
            font.capitalization: Font.MixedCase
            focusPolicy: Qt.NoFocus
            leftPadding: 14
            rightPadding: 16
            onClicked: session._leave()
            background: Rectangle {
                implicitHeight: 36
                radius: 18
                color: endButton.down ? "#B91C1C" : endButton.hovered ? "#EF4444" : "#DC2626"
            }
            contentItem: RowLayout {
                spacing: 6
                Icon {
                    name: "call_end"
                    size: 18
                    color: "white"
                }
                Text {
                    text: endButton.text
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
            }
        }
    }
}
