import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// The navigation rail: logo, the five destinations, the online counter.
Rectangle {
    id: rail
    property bool extended: false
    property HomeShellModel model
    implicitWidth: extended ? 220 : 84
    color: Theme.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        spacing: 4

        // The logo: icon 40×40 with 10 px corners, and the name when extended.
        RowLayout {
            Layout.alignment: rail.extended ? Qt.AlignLeft : Qt.AlignHCenter
            Layout.leftMargin: rail.extended ? 20 : 0
            Layout.bottomMargin: 20
            spacing: 12
            AppIcon {
                size: 40
                radius: 10
            }
            ColumnLayout {
                visible: rail.extended
                spacing: 0
                Text {
                    text: "Remote"
                    color: Theme.onSurface
                    font.pixelSize: 18
                    font.weight: Font.ExtraBold
                }
                Text {
                    text: "Kalmeno"
                    color: Theme.muted
                    font.pixelSize: 12
                }
            }
        }

        Repeater {
            id: destinations
            model: rail.model ? rail.model.destinations : []
            delegate: NavItem {
                required property var modelData
                required property int index
                Layout.alignment: rail.extended ? Qt.AlignLeft : Qt.AlignHCenter
                Layout.leftMargin: rail.extended ? 12 : 0
                Layout.rightMargin: rail.extended ? 12 : 0
                Layout.fillWidth: rail.extended
                extended: rail.extended
                label: modelData.label
                iconName: modelData.icon
                selectedIcon: modelData.selectedIcon
                strokeOutline: modelData.strokeOutline === true
                selected: rail.model.index === index
                onClicked: rail.model.index = index
                // Up and Down move along the rail (wrapping), as Tab does.
                Keys.onUpPressed: destinations.itemAt((index + destinations.count - 1) % destinations.count)
                                  .forceActiveFocus(Qt.TabFocusReason)
                Keys.onDownPressed: destinations.itemAt((index + 1) % destinations.count)
                                    .forceActiveFocus(Qt.TabFocusReason)
            }
        }

        Item { Layout.fillHeight: true }

        // Online counter with its tooltip.
        Item {
            id: counter
            objectName: "onlineCounter"
            Layout.alignment: rail.extended ? Qt.AlignLeft : Qt.AlignHCenter
            Layout.leftMargin: rail.extended ? 24 : 0
            implicitWidth: counterRow.implicitWidth
            implicitHeight: 28
            readonly property int count: rail.model ? rail.model.onlineCount : 0
            RowLayout {
                id: counterRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                StatusDot {
                    size: 10
                    color: counter.count > 0 ? Ui.green : Ui.grey
                    glow: counter.count > 0
                }
                Text {
                    objectName: "onlineText"
                    text: counter.count + (rail.extended ? " online" : "")
                    color: Theme.onSurface
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
            HoverHandler { id: counterHover }
            ToolTip.visible: counterHover.hovered
            ToolTip.delay: 500
            ToolTip.text: rail.model ? rail.model.onlineTooltip : ""
        }
    }
}
