import QtQuick
import QtQuick.Controls
import Remote

ApplicationWindow {
    // The settings loaded at start-up, shared by every page (set by main).
    required property AppSettings appSettings

    width: 1360
    height: 820
    visible: true
    title: "Remote Kalmeno"
}
