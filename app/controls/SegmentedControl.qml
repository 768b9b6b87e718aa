import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Remote

// Single choice among a few labelled segments, without check marks; a
// segment may carry an icon (`icons`, by index, "" for none). Tab enters the
// control at its selected segment, Left and Right choose the neighbour, Enter
// or Space the focused segment. Screen readers see a radio button per segment.
Row {
    id: seg
    property var labels: []
    property var icons: []
    property int currentIndex: 0
    signal activated(int index)
    spacing: -1

    function choose(index) {
        if (index < 0 || index >= labels.length)
            return
        currentIndex = index
        activated(index)
    }

    Repeater {
        id: segments
        // By count, so that new label texts (counts that change with every
        // pushed list) update the segments in place instead of remaking
        // them, which would also drop the keyboard focus.
        model: seg.labels.length
        // A radio button to screen readers (its role and checked state come
        // from the control itself); drawn as a segment, without indicator.
        RadioButton {
            id: button
            required property int index
            readonly property string modelData: seg.labels[index] ?? ""
            readonly property bool selected: seg.currentIndex === index
            readonly property string iconName: seg.icons[index] || ""
            implicitHeight: 40
            implicitWidth: captionRow.implicitWidth + 32
            padding: 0
            spacing: 0
            indicator: null
            hoverEnabled: true
            // The choice is the control's currentIndex, never toggled by a click.
            checkable: false
            autoExclusive: false
            checked: selected
            // Only the selected segment is a Tab stop; arrows move the choice.
            focusPolicy: selected ? Qt.TabFocus : Qt.NoFocus
            Accessible.name: modelData
            onClicked: seg.choose(index)
            Keys.onReturnPressed: seg.choose(index)
            Keys.onEnterPressed: seg.choose(index)
            Keys.onLeftPressed: seg.moveFocus(index - 1)
            Keys.onRightPressed: seg.moveFocus(index + 1)
            background: Item {
                // Only the outer ends are rounded: a wider rounded shape is cut.
                Item {
                    anchors.fill: parent
                    clip: true
                    Rectangle {
                        x: button.index === 0 ? 0 : -20
                        width: parent.width + (button.index === 0 ? 0 : 20)
                               + (button.index === seg.labels.length - 1 ? 0 : 20)
                        height: parent.height
                        radius: button.index === 0 || button.index === seg.labels.length - 1 ? 20 : 0
                        color: button.selected ? Theme.primaryContainer
                                               : button.hovered ? Theme.tint(Theme.onSurface, 0.05) : "transparent"
                        border.width: 1
                        border.color: Theme.outline
                    }
                    Rectangle {
                        visible: button.index > 0
                        width: 1
                        height: parent.height
                        color: Theme.outline
                    }
                }
                FocusRing {
                    control: button
                    cornerRadius: 20
                }
            }
            contentItem: Item {
                implicitWidth: captionRow.implicitWidth
                RowLayout {
                    id: captionRow
                    anchors.centerIn: parent
                    spacing: 6
                    Icon {
                        visible: button.iconName !== ""
                        name: button.iconName
                        size: 18
                        color: button.selected ? Theme.onPrimaryContainer : Theme.muted
                    }
                    Text {
                        id: caption
                        text: button.modelData
                        color: button.selected ? Theme.onPrimaryContainer : Theme.onSurface
                        font.pixelSize: 14
                        font.weight: button.selected ? Font.DemiBold : Font.Medium
                    }
                }
            }
        }
    }

    // Arrows choose the neighbouring segment and keep the focus on it.
    function moveFocus(index) {
        if (index < 0 || index >= labels.length)
            return
        // Focus first: the segment left behind stops being a Tab stop only
        // once it no longer has the focus.
        segments.itemAt(index).forceActiveFocus(Qt.TabFocusReason)
        choose(index)
    }
}
