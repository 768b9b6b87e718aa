import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 1360
    height: 820
    visible: true
    title: "Remote Kalmeno"
}
