import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// One device as the relay lists it now: status and properties, support time,
// its sessions and its availability log; edit, remove (offline only) or
// connect (online and free).
Page {
    id: page
    required property RelayClient relay
    required property string deviceId
    // The home shell's openSession(deviceId).
    property var connectAction: null
    readonly property alias model_: vm
    readonly property real margin: width >= 560 ? 24 : 12

    background: Rectangle { color: Theme.background }

    DeviceDetailPageModel {
        id: vm
        deviceId: page.deviceId
        relay: page.relay
        onSnack: text => Snack.showSnack(text)
        onCloseRequested: page.close()
    }

    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }

    header: ToolBar {
        Material.background: Theme.surface
        Material.elevation: 0
        height: 60
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 12
            spacing: 4
            IconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                Accessible.name: "Nazad"
                onClicked: page.close()
            }
            Text {
                // Only what the actions leave: a long name is cut.
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.minimumWidth: 0
                horizontalAlignment: Text.AlignLeft
                text: vm.title
                color: Theme.onSurface
                font.pixelSize: 20
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            IconButton {
                visible: vm.exists
                iconName: "refresh"
                tip: "Osveži"
                onClicked: vm.reload()
            }
            IconButton {
                visible: vm.exists
                iconName: "edit"
                tip: "Izmeni"
                onClicked: editDialog.openFor()
            }
            IconButton {
                objectName: "forgetButton"
                visible: vm.exists && vm.canForget
                iconName: "delete"
                tip: "Ukloni sa liste"
                onClicked: forgetDialog.open()
            }
            IconTextButton {
                objectName: "connectButton"
                visible: vm.exists
                kind: "filled"
                iconName: "screen_share"
                text: "Poveži se"
                enabled: vm.canConnect
                onClicked: if (page.connectAction) page.connectAction(page.deviceId)
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.outlineVariant
        }
    }

    EmptyState {
        visible: !vm.exists
        anchors.fill: parent
        icon: "devices"
        title: "Uređaj više ne postoji"
    }

    // The selected tab: 0 sessions, 1 availability and events.
    property int tab: 0

    // The device's card, figures and tabs above the selected tab's rows: a
    // list view makes only the rows on screen, also for a device with
    // thousands of sessions, and a tab switch changes its model.
    ListView {
        id: flick
        objectName: "detailList"
        visible: vm.exists
        anchors.fill: parent
        clip: true
        // No highlight gliding after the current row (it draws every frame).
        highlightFollowsCurrentItem: false
        ScrollBar.vertical: ScrollBar {}
        FocusScroller { flickable: flick }
        // Both models live as long as the page (a failed load empties them).
        model: page.tab === 0 ? vm.sessionRows : vm.eventRows

        header: Item {
            width: flick.width
            height: body.implicitHeight
            ColumnLayout {
                id: body
                x: page.margin
                width: flick.width - 2 * page.margin
                spacing: 16

                Item { Layout.preferredHeight: 0 }
                // Status and properties.
                Card {
                    Layout.fillWidth: true
                    implicitHeight: info.implicitHeight + 32
                    ColumnLayout {
                        id: info
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 16
                        spacing: 10
                        // The pill and the status text, as tall as the taller of
                        // them (a wrapped text grows the row, never overlaps the
                        // rows under it).
                        Item {
                            objectName: "statusRow"
                            Layout.fillWidth: true
                            implicitHeight: Math.max(statusPill.implicitHeight, statusLine.implicitHeight)
                            Pill {
                                id: statusPill
                                objectName: "statusPill"
                                y: Math.max(0, (parent.height - height) / 2)
                                width: implicitWidth
                                height: implicitHeight
                                label: vm.pillLabel
                                color: vm.pillColor === "amber" ? Ui.amber : vm.pillColor === "green" ? Ui.green : Ui.grey
                            }
                            Text {
                                id: statusLine
                                x: statusPill.width + 10
                                y: Math.max(0, (parent.height - height) / 2)
                                width: parent.width - x
                                text: vm.statusText
                                color: Theme.onSurface
                                font.pixelSize: 13
                                wrapMode: Text.WordWrap
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                        Repeater {
                            model: vm.infoRows
                            RowLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 10
                                Icon {
                                    Layout.alignment: Qt.AlignTop
                                    name: modelData.icon
                                    size: 18
                                    color: Theme.muted
                                }
                                Text {
                                    Layout.preferredWidth: 130
                                    Layout.alignment: Qt.AlignTop
                                    text: modelData.label
                                    color: Theme.muted
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                }
                                TextEdit {
                                    Layout.fillWidth: true
                                    horizontalAlignment: TextEdit.AlignLeft
                                    text: modelData.value
                                    color: Theme.onSurface
                                    font.pixelSize: 13
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.Wrap
                                }
                            }
                        }
                    }
                }

                StatRow {
                    Layout.fillWidth: true
                    cards: vm.stats
                }

                TabBar {
                    id: tabs
                    objectName: "detailTabs"
                    Layout.fillWidth: true
                    currentIndex: page.tab
                    onCurrentIndexChanged: page.tab = currentIndex
                    Material.background: "transparent"
                    TabButton {
                        text: "Sesije"
                        font.capitalization: Font.MixedCase
                    }
                    TabButton {
                        text: "Dostupnost i događaji"
                        font.capitalization: Font.MixedCase
                    }
                }

                // The selected tab's content, by the state of the load.
                Item {
                    visible: vm.state === Load.State.loading && !vm.hasResult
                    Layout.fillWidth: true
                    Layout.preferredHeight: 160
                    BusyIndicator { anchors.centerIn: parent; running: parent.visible }
                }
                EmptyState {
                    visible: vm.state === Load.State.failed
                    Layout.fillWidth: true
                    icon: "error_outline"
                    title: "Greška pri učitavanju"
                    subtitle: vm.errorText
                }
                EmptyState {
                    visible: vm.hasResult && vm.state !== Load.State.failed && page.tab === 0
                             && vm.sessionRows.count === 0
                    Layout.fillWidth: true
                    icon: "history"
                    title: "Nema sesija za ovaj uređaj"
                }
                EmptyState {
                    visible: vm.hasResult && vm.state !== Load.State.failed && page.tab === 1
                             && vm.eventRows.count === 0
                    Layout.fillWidth: true
                    icon: "timeline"
                    title: "Nema događaja"
                }
                Item { Layout.preferredHeight: 0 }
            }
        }

        // A session row is its slice of one card (rounded only at the ends,
        // a line between rows); an event row its tile.
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property bool sessions: page.tab === 0
            x: page.margin
            width: flick.width - 2 * page.margin
            implicitHeight: sessions ? sessionTile.implicitHeight : eventTile.implicitHeight
            height: implicitHeight

            Item {
                visible: row.sessions
                anchors.fill: parent
                clip: true
                Card {
                    width: parent.width
                    y: row.index === 0 ? 0 : -2 * Theme.cardRadius
                    height: parent.height - y + (row.index === flick.count - 1 ? 0 : 2 * Theme.cardRadius)
                }
                Rectangle {
                    visible: row.index > 0
                    x: 16
                    width: parent.width - 32
                    height: 1
                    color: Theme.outlineVariant
                }
            }
            SessionTile {
                id: sessionTile
                visible: row.sessions
                width: parent.width
                tile: row.sessions ? row.modelData : ({})
            }
            EventTile {
                id: eventTile
                visible: !row.sessions
                width: parent.width
                ev: row.sessions ? ({}) : row.modelData
            }
        }
        footer: Item { height: 32 }
    }

    // "Izmeni uređaj": the values are sent exactly as typed.
    // Keys typed while a dialog is open belong to it, not to the page behind.
    AppDialog {
        id: editDialog
        objectName: "editDialog"
        title: "Izmeni uređaj"
        width: Math.min(420, page.width - 24)
        anchors.centerIn: parent
        standardButtons: Dialog.NoButton

        function openFor() {
            nameField.text = vm.displayName
            clientField.text = vm.client
            noteField.text = vm.note
            open()
        }

        ColumnLayout {
            width: parent.width
            spacing: 12
            OutlinedField {
                id: nameField
                Layout.fillWidth: true
                label: "Ime za prikaz"
                placeholder: vm.installName
                helperText: vm.displayNameHint
            }
            OutlinedField {
                id: clientField
                Layout.fillWidth: true
                label: "Klijent (firma)"
                helperText: "Za grupisanje i obračun vremena"
                IconButton {
                    visible: vm.existingClients.length > 0
                    iconName: "arrow_drop_down"
                    tip: "Postojeći klijenti"
                    width: 36
                    height: 36
                    onClicked: clientMenu.open()
                    Menu {
                        id: clientMenu
                        Repeater {
                            model: vm.existingClients
                            MenuItem {
                                required property string modelData
                                text: modelData
                                font.capitalization: Font.MixedCase
                                onTriggered: clientField.text = modelData
                            }
                        }
                    }
                }
            }
            OutlinedArea {
                id: noteField
                objectName: "noteField"
                Layout.fillWidth: true
                label: "Beleška"
                lines: 3
            }
        }

        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            Button {
                text: "Otkaži"
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "saveEditButton"
                text: "Sačuvaj"
                highlighted: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: vm.saveEdit(nameField.text, clientField.text, noteField.text)
    }

    // "Ukloni uređaj?": only for a device that is offline.
    AppDialog {
        id: forgetDialog
        objectName: "forgetDialog"
        title: "Ukloni uređaj?"
        width: Math.min(440, page.width - 24)
        anchors.centerIn: parent
        Text {
            width: parent.width
            text: vm.forgetText
            color: Theme.onSurface
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            Button {
                text: "Otkaži"
                flat: true
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmForgetButton"
                text: "Ukloni"
                font.capitalization: Font.MixedCase
                Material.background: Theme.error
                Material.foreground: "#FFFFFF"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: vm.forget()
    }
}
