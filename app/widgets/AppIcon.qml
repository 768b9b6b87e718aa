import QtQuick
import Remote

// The application icon at a given size with rounded corners.
Item {
    id: icon
    property real size: 40
    property real radius: 10
    implicitWidth: size
    implicitHeight: size

    // The image brings its own rounded square in the seed colour.
    Image {
        anchors.fill: parent
        source: "qrc:/remote/images/app_icon.svg"
        sourceSize.width: icon.size * 2
        sourceSize.height: icon.size * 2
        smooth: true
        mipmap: true
    }
}
