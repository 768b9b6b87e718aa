import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// Session history of a period: filters, billing figures, days newest first,
// and the CSV copy of the sessions shown.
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

    SessionsPageModel {
        id: vm
        relay: page.relay
        onSnack: text => Snack.showSnack(text)
    }

    // One model for the page's life, changed in place: a reload, a period
    // change or a reconnect keeps the rows shown (under a progress bar) until
    // the new ones arrive, and the list where it was.
    model: vm.rows

    header: ColumnLayout {
        width: page.width
        spacing: 16
        PageHeader {
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            Layout.topMargin: 16
            title: "Sesije"
            subtitle: "Ko se, kada i koliko dugo povezivao"
            IconTextButton {
                objectName: "copyCsvButton"
                kind: "outlined"
                iconName: "content_copy"
                text: "Kopiraj CSV"
                enabled: vm.canCopy
                onClicked: vm.copyCsv()
            }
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
            PeriodDropdown {
                value: vm.period
                onChanged: period => vm.period = period
            }
            FilterDropdown {
                label: "Klijent"
                icon: "business"
                value: vm.client
                items: vm.clientChoices
                onChanged: value => vm.client = value
            }
            FilterDropdown {
                label: "Tehničar"
                icon: "person"
                value: vm.technician
                items: vm.technicianChoices
                onChanged: value => vm.technician = value
            }
        }
        StatRow {
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            cards: vm.stats
        }
        // A reload over rows already shown.
        ProgressBar {
            objectName: "reloadProgress"
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            Layout.preferredHeight: 4
            indeterminate: visible
            visible: vm.state === Load.State.loading && !vm.empty
        }
        Item { Layout.preferredHeight: vm.state === Load.State.loading && !vm.empty ? 0 : 4 }
    }

    delegate: Loader {
        id: row
        required property string kind
        required property string title
        required property var summary
        required property var subtitle
        required property var duration
        required property var pill
        required property var active
        required property var firstInDay
        required property var lastInDay
        width: page.width
        sourceComponent: kind === "day" ? dayHeader : sessionRow

        Component {
            id: dayHeader
            RowLayout {
                height: 44
                spacing: 8
                Text {
                    Layout.leftMargin: page.margin + 4
                    Layout.topMargin: 8
                    Layout.fillWidth: true
                    text: row.title
                    color: Theme.onSurface
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    Layout.rightMargin: page.margin + 4
                    Layout.topMargin: 8
                    text: row.summary
                    color: Theme.muted
                    font.pixelSize: 12
                }
            }
        }
        Component {
            id: sessionRow
            Item {
                implicitHeight: tile.implicitHeight
                // The day's sessions share one card: each row shows its slice
                // of it, with the rounded corners only at the day's ends.
                Item {
                    anchors.fill: parent
                    anchors.leftMargin: page.margin
                    anchors.rightMargin: page.margin
                    clip: true
                    Card {
                        width: parent.width
                        y: row.firstInDay ? 0 : -2 * Theme.cardRadius
                        height: parent.height - y + (row.lastInDay ? 0 : 2 * Theme.cardRadius)
                    }
                }
                Rectangle {
                    visible: !row.firstInDay
                    height: 1
                    color: Theme.outlineVariant
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: page.margin + 16
                    anchors.rightMargin: page.margin + 16
                }
                SessionTile {
                    id: tile
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: page.margin
                    anchors.rightMargin: page.margin
                    tile: ({title: row.title, subtitle: row.subtitle, duration: row.duration,
                            pill: row.pill, active: row.active})
                }
            }
        }
    }

    footer: Item {
        width: page.width
        implicitHeight: stateView.implicitHeight + 24
        Loader {
            id: stateView
            anchors.left: parent.left
            anchors.right: parent.right
            active: vm.empty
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
                title: "Ne mogu da učitam sesije"
                subtitle: vm.errorText
            }
        }
        Component {
            id: empty
            EmptyState {
                icon: "history"
                title: "Nema sesija u izabranom periodu"
            }
        }
    }
}
