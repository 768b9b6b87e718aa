import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// Support time of a period per client (with its devices) and per technician.
Flickable {
    id: page
    required property RelayClient relay
    readonly property alias model_: vm
    readonly property real margin: width >= 560 ? 24 : 12

    clip: true
    contentHeight: column.implicitHeight + 24
    ScrollBar.vertical: ScrollBar {}

    // Tab into a row below the visible part scrolls it into view.
    FocusScroller { flickable: page }

    ReportPageModel {
        id: vm
        relay: page.relay
        onSnack: text => Snack.showSnack(text)
    }

    ColumnLayout {
        id: column
        x: page.margin
        width: page.width - 2 * page.margin
        spacing: 16

        PageHeader {
            Layout.fillWidth: true
            Layout.topMargin: 16
            title: "Izveštaj"
            subtitle: vm.subtitle
            PeriodDropdown {
                value: vm.period
                onChanged: period => vm.period = period
            }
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

        StatRow {
            Layout.fillWidth: true
            cards: vm.stats
        }

        // A reload keeps the figures shown, under a progress bar, until the
        // new ones arrive; the spinner only while there is nothing to show.
        ProgressBar {
            objectName: "reloadProgress"
            Layout.fillWidth: true
            Layout.preferredHeight: 4
            indeterminate: visible
            visible: vm.state === Load.State.loading && !vm.empty
        }
        Item {
            visible: vm.state === Load.State.loading && vm.empty
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            BusyIndicator { anchors.centerIn: parent; running: parent.visible }
        }
        EmptyState {
            visible: vm.state === Load.State.failed
            Layout.fillWidth: true
            icon: "cloud_off"
            title: "Ne mogu da učitam podatke"
            subtitle: vm.errorText
        }
        EmptyState {
            visible: vm.state === Load.State.done && vm.empty
            Layout.fillWidth: true
            icon: "bar_chart"
            title: "Nema sesija u izabranom periodu"
        }

        ColumnLayout {
            visible: vm.state !== Load.State.failed && !vm.empty
            Layout.fillWidth: true
            spacing: 8

            SectionTitle { text: "Po klijentu" }
            Repeater {
                model: vm.clients
                ClientCard {
                    required property var modelData
                    Layout.fillWidth: true
                    client: modelData
                }
            }

            SectionTitle {
                Layout.topMargin: 16
                text: "Po tehničaru"
            }
            Card {
                Layout.fillWidth: true
                implicitHeight: techColumn.implicitHeight + 8
                ColumnLayout {
                    id: techColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 4
                    spacing: 0
                    Repeater {
                        model: vm.technicians
                        RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredHeight: 60
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            spacing: 14
                            Rectangle {
                                width: 36
                                height: 36
                                radius: 18
                                color: Theme.primaryContainer
                                Text {
                                    anchors.centerIn: parent
                                    text: modelData.avatar
                                    color: Theme.onPrimaryContainer
                                    font.pixelSize: 15
                                    font.bold: true
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                Layout.minimumWidth: 0
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.name
                            horizontalAlignment: Text.AlignLeft
                                    color: Theme.onSurface
                                    font.pixelSize: 14
                                    elide: Text.ElideRight
                                }
                                Text {
                                    text: modelData.line
                                    color: Theme.muted
                                    font.pixelSize: 12
                                }
                            }
                            Text {
                                text: modelData.total
                                color: Theme.onSurface
                                font.pixelSize: 14
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }

    component SectionTitle: Text {
        Layout.fillWidth: true
        Layout.topMargin: 4
        color: Theme.onSurface
        font.pixelSize: 18
        font.bold: true
    }

    // A client's total with its share bar; expands to the client's devices,
    // by pointer or from the keyboard (Tab to it, Enter or Space).
    component ClientCard: Card {
        id: card
        property var client: ({})
        property bool expanded: false
        readonly property bool visualFocus: activeFocus
        implicitHeight: body.implicitHeight + 24
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: card.client.name || ""
        Accessible.description: (card.client.total || "") + " · " + (card.client.line || "")
        Accessible.checkable: true
        Accessible.checked: expanded
        Keys.onReturnPressed: expanded = !expanded
        Keys.onEnterPressed: expanded = !expanded
        Keys.onSpacePressed: expanded = !expanded

        FocusRing {
            control: card
            cornerRadius: Theme.cardRadius
        }

        ColumnLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Icon {
                    name: card.client.icon
                    size: 24
                    color: Theme.primary
                }
                ColumnLayout {
                    // Only what the totals leave: a long name is cut.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.minimumWidth: 0
                    spacing: 6
                    Text {
                        Layout.fillWidth: true
                        text: card.client.name
                        horizontalAlignment: Text.AlignLeft
                        color: Theme.onSurface
                        font.pixelSize: 15
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        height: 6
                        radius: 3
                        color: Theme.surfaceVariant
                        Rectangle {
                            width: parent.width * card.client.share
                            height: parent.height
                            radius: 3
                            color: Theme.primary
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.client.line
                        color: Theme.muted
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Text {
                        Layout.alignment: Qt.AlignRight
                        text: card.client.total
                        color: Theme.onSurface
                        font.pixelSize: 16
                        font.weight: Font.ExtraBold
                    }
                    Text {
                        Layout.alignment: Qt.AlignRight
                        text: card.client.hours
                        color: Theme.muted
                        font.pixelSize: 12
                    }
                }
                Icon {
                    name: card.expanded ? "expand_less" : "expand_more"
                    size: 24
                    color: Theme.muted
                }
            }

            Repeater {
                model: card.expanded ? card.client.devices : []
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 38
                    Layout.preferredHeight: 40
                    spacing: 12
                    Icon {
                        name: "computer"
                        size: 18
                        color: Theme.muted
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        Layout.minimumWidth: 0
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: modelData.name
                            horizontalAlignment: Text.AlignLeft
                            color: Theme.onSurface
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                        Text {
                            text: modelData.line
                            color: Theme.muted
                            font.pixelSize: 11
                        }
                    }
                    Text {
                        text: modelData.total
                        color: Theme.onSurface
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
            }
            Item {
                visible: card.expanded
                Layout.preferredHeight: 8
            }
        }

        TapHandler {
            onTapped: card.expanded = !card.expanded
        }
    }
}
