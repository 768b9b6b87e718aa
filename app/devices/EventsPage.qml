import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// The relay's log: when devices came online and went offline, and when
// sessions started and ended; filtered by kind and device.
ListView {
    id: page
    required property RelayClient relay
    readonly property alias model_: vm
    readonly property real margin: width >= 560 ? 24 : 12

    clip: true
    // No highlight to glide after the current row (it would draw every
    // frame while a big change moves that row far away).
    highlightFollowsCurrentItem: false
    ScrollBar.vertical: ScrollBar {}

    // Tab into a row below the visible part scrolls it into view.
    FocusScroller { flickable: page }

    EventsPageModel {
        id: vm
        relay: page.relay
    }

    // One model for the page's life, changed in place: a reload keeps the
    // rows shown (under a progress bar) until the new ones arrive.
    model: vm.rows

    header: ColumnLayout {
        width: page.width
        spacing: 16
        PageHeader {
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            Layout.topMargin: 16
            title: "Dnevnik"
            subtitle: "Kada su uređaji bili online i ko se povezivao"
            IconButton {
                iconName: "refresh"
                tip: "Osveži"
                tonal: true
                onClicked: vm.reload()
            }
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            spacing: 12
            // As tall as the dropdown beside it, the segments centred on its outline.
            Item {
                width: kindSegments.implicitWidth
                height: 50
                SegmentedControl {
                    id: kindSegments
                    y: 8
                    objectName: "kindSegments"
                    labels: ["Sve", "Online/offline", "Sesije"]
                    icons: ["", "wifi", "support_agent"]
                    currentIndex: vm.kind
                    onActivated: index => vm.kind = index
                }
            }
            FilterDropdown {
                label: "Uređaj"
                icon: "computer"
                value: vm.device
                items: vm.deviceChoices
                onChanged: value => vm.device = value
            }
        }
        // A reload over rows already shown.
        ProgressBar {
            objectName: "reloadProgress"
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            Layout.preferredHeight: 4
            indeterminate: visible
            visible: vm.state === Load.State.loading && page.count > 0
        }
        Item { Layout.preferredHeight: vm.state === Load.State.loading && page.count > 0 ? 0 : 4 }
    }

    delegate: EventTile {
        required property var modelData
        x: page.margin
        width: page.width - 2 * page.margin
        ev: modelData
    }

    footer: Item {
        width: page.width
        implicitHeight: stateView.implicitHeight + 24
        Loader {
            id: stateView
            anchors.left: parent.left
            anchors.right: parent.right
            active: page.count === 0
            sourceComponent: vm.state === Load.State.loading ? busy : vm.state === Load.State.failed ? failed : empty
        }
        Component {
            id: busy
            Item {
                implicitHeight: 160
                BusyIndicator { anchors.centerIn: parent; running: true }
            }
        }
        Component {
            id: failed
            EmptyState {
                icon: "cloud_off"
                title: "Ne mogu da učitam dnevnik"
                subtitle: vm.errorText
            }
        }
        Component {
            id: empty
            EmptyState {
                icon: "timeline"
                title: "Nema događaja"
            }
        }
    }
}
