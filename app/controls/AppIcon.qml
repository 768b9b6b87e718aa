import QtQuick
import Remote

// The application icon at a given size with its own corner radius.
RoundedImage {
    property real size: 40
    implicitWidth: size
    implicitHeight: size
    source: ":/remote/images/app_icon.svg"
    radius: 10
}
