import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// The notice of a newer console version: "Preuzmi" opens the download in the
// browser, the close button hides it until the application restarts.
Rectangle {
    id: banner
    property HomeShellModel model
    implicitHeight: row.implicitHeight + 16
    color: Theme.banner

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 12
        spacing: 12
        Icon {
            name: "system_update"
            size: 22
            color: Theme.onBanner
        }
        Text {
            Layout.fillWidth: true
            text: banner.model ? banner.model.updateText : ""
            color: Theme.onBanner
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
        Button {
            text: "Preuzmi"
            flat: true
            Material.foreground: Theme.onBanner
            onClicked: banner.model.downloadUpdate()
        }
        IconButton {
            iconName: "close"
            tip: "Sakrij"
            iconColor: Theme.onBanner
            onClicked: banner.model.dismissUpdate()
        }
    }
}
