import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// Bottom navigation for narrow windows: the five destinations, only the
// selected one with its label.
Rectangle {
    id: bar
    property HomeShellModel model
    implicitHeight: 68
    color: Theme.surface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.outlineVariant
    }
    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            id: destinations
            model: bar.model ? bar.model.destinations : []
            delegate: AbstractButton {
                id: dest
                required property var modelData
                required property int index
                readonly property bool selected: bar.model.index === index
                Layout.fillWidth: true
                Layout.fillHeight: true
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: selected
                onClicked: bar.model.index = index
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                // Left and Right move along the bar (wrapping), as Tab does.
                Keys.onLeftPressed: destinations.itemAt((index + destinations.count - 1) % destinations.count)
                                    .forceActiveFocus(Qt.TabFocusReason)
                Keys.onRightPressed: destinations.itemAt((index + 1) % destinations.count)
                                     .forceActiveFocus(Qt.TabFocusReason)
                contentItem: Item {
                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 2
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 56
                            implicitHeight: 30
                            radius: 15
                            color: dest.selected ? Theme.primaryContainer : "transparent"
                            NavIcon {
                                anchors.centerIn: parent
                                icon: dest.modelData.icon
                                selectedIcon: dest.modelData.selectedIcon
                                strokeOutline: dest.modelData.strokeOutline === true
                                selected: dest.selected
                                color: dest.selected ? Theme.onPrimaryContainer : Theme.muted
                            }
                            FocusRing {
                                control: dest
                                cornerRadius: 15
                            }
                        }
                        Text {
                            objectName: "bottomLabel"
                            Layout.alignment: Qt.AlignHCenter
                            visible: dest.selected
                            text: dest.modelData.label
                            color: Theme.onSurface
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }
    }
}
