import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// The connection settings: user name, relay address, password; save and
// reconnect, drop the connection, and the application's version.
Flickable {
    id: page
    required property RelayClient relay
    required property AppSettings settings
    // The home shell: after a successful save it reconnects and shows the devices.
    property Item shell
    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    SettingsPageModel {
        id: vm
        settings: page.settings
        relay: page.relay
        onSaved: if (page.shell) page.shell.model.afterSave()
    }

    ColumnLayout {
        id: column
        x: page.width < 560 ? 16 : 24
        y: 24
        width: page.width - 2 * x
        spacing: 20

        PageHeader {
            Layout.fillWidth: true
            title: vm.title
            subtitle: vm.subtitle
        }

        Card {
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            implicitHeight: form.implicitHeight + 48

            ColumnLayout {
                id: form
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                spacing: 16

                OutlinedField {
                    id: userField
                    objectName: "userField"
                    Layout.fillWidth: true
                    label: "Korisničko ime (tehničar)"
                    helperText: "Nalog ti daje administrator. Upisuje se u evidenciju sesija."
                    leadingIcon: "person"
                    errorText: vm.userError
                    text: vm.user
                    onTextChanged: vm.user = text
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                }
                OutlinedField {
                    id: urlField
                    objectName: "urlField"
                    Layout.fillWidth: true
                    label: "Adresa servera"
                    leadingIcon: "dns"
                    errorText: vm.urlError
                    text: vm.url
                    onTextChanged: vm.url = text
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    IconButton {
                        iconName: "restore"
                        tip: "Podrazumevana adresa"
                        width: 36
                        height: 36
                        onClicked: vm.useDefaultUrl()
                    }
                }
                OutlinedField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    label: "Lozinka"
                    leadingIcon: "lock"
                    errorText: vm.passwordError
                    text: vm.password
                    onTextChanged: vm.password = text
                    echoMode: vm.showPassword ? TextInput.Normal : TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    onAccepted: vm.save()
                    IconButton {
                        iconName: vm.showPassword ? "visibility_off" : "visibility"
                        Accessible.name: vm.showPassword ? "Sakrij lozinku" : "Prikaži lozinku"
                        width: 36
                        height: 36
                        onClicked: vm.showPassword = !vm.showPassword
                    }
                }

                // The indicator and the buttons; on a narrow card the buttons go to a line of their own.
                GridLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    columns: form.width < 440 ? 1 : 2
                    rowSpacing: 12
                    columnSpacing: 8
                    ConnectionPill {
                        relay: page.relay
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        Button {
                            objectName: "disconnectButton"
                            visible: vm.canDisconnect
                            text: "Prekini vezu"
                            flat: true
                            onClicked: vm.disconnectRelay()
                        }
                        Button {
                            objectName: "saveButton"
                            text: "Sačuvaj i poveži"
                            highlighted: true
                            Material.elevation: 0
                            icon.source: ""
                            leftPadding: 16
                            rightPadding: 20
                            contentItem: RowLayout {
                                spacing: 8
                                Icon {
                                    name: "login"
                                    size: 18
                                    color: Theme.onPrimary
                                }
                                Text {
                                    text: "Sačuvaj i poveži"
                                    color: Theme.onPrimary
                                    font.pixelSize: 14
                                    font.weight: Font.Medium
                                }
                            }
                            onClicked: vm.save()
                        }
                    }
                }
                // A failed connection after saving shows in the connection
                // indicator and as a short notice, not here.
            }
        }

        RowLayout {
            spacing: 10
            AppIcon {
                size: 32
                radius: 8
            }
            Text {
                text: vm.versionText
                color: Theme.muted
                font.pixelSize: 13
            }
        }
    }
}
