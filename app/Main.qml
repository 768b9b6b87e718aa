import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Remote

// RemoteApp: the root of the console. Holds the loaded settings, builds the
// Material look from the seed colour (light or dark as the system says, eased
// over 200 ms) and shows the home shell.
ApplicationWindow {
    id: app
    objectName: "RemoteApp"
    // The settings loaded at start-up, shared by every page (set by main).
    required property AppSettings appSettings

    width: 1360
    height: 820
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    title: "Remote Kalmeno"
    color: Theme.background

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface
    // The console's labels are shown exactly as written, never in capitals.
    font.family: "Roboto"
    font.capitalization: Font.MixedCase

    HomeShell {
        id: shell
        anchors.fill: parent
        settings: app.appSettings
    }

    SnackBar {
        parent: Overlay.overlay
    }
}
