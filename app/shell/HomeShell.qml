import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// The frame around the five main pages: navigation (rail from 760 px,
// extended with labels from 1100 px, bottom bar below 760 px), top bar,
// update notice, the selected page, and the session screen pushed over it.
Item {
    id: shell
    property AppSettings settings
    readonly property alias model: m
    readonly property bool wide: width >= 760
    readonly property bool extended: width >= 1100
    // The page shown, for tests and the screenshot driver.
    readonly property Item currentPage: pageLoader.item

    HomeShellModel {
        id: m
        objectName: "homeShellModel"
        settings: shell.settings
        onSnack: text => Snack.showSnack(text)
        onSessionRequested: deviceId => {
            stack.sessionDepth = stack.depth + 1
            stack.push(Qt.resolvedUrl("SessionScreen.qml"), {relay: m.relay, deviceId: deviceId})
        }
    }

    // Asks for a session and shows the session screen (the devices page's onConnect).
    function openSession(deviceId) {
        m.openSession(deviceId)
    }

    // The device detail page, once it exists, is pushed over the shell.
    function openDetail(deviceId) {
        if (!Pages.available("DeviceDetailPage.qml"))
            return
        stack.push(Pages.url("DeviceDetailPage.qml"),
                   {relay: m.relay, deviceId: deviceId, connectAction: shell.openSession})
    }

    StackView {
        id: stack
        objectName: "shellStack"
        anchors.fill: parent
        property int sessionDepth: 0
        // Leaving the session screen, however it happens, ends the session.
        onDepthChanged: {
            if (sessionDepth > 0 && depth < sessionDepth) {
                sessionDepth = 0
                m.sessionClosed()
            }
        }
        initialItem: home
    }

    Item {
        id: home
            RowLayout {
                anchors.fill: parent
                spacing: 0

                NavRail {
                    objectName: "navRail"
                    visible: shell.wide
                    Layout.fillHeight: true
                    extended: shell.extended
                    model: m
                }
                Rectangle {
                    visible: shell.wide
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    color: Theme.outlineVariant
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 0

                    TopBar {
                        Layout.fillWidth: true
                        narrow: !shell.wide
                        model: m
                    }
                    UpdateBanner {
                        Layout.fillWidth: true
                        visible: m.updateVisible
                        model: m
                    }
                    Loader {
                        id: pageLoader
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        readonly property string file: Pages.file(m.index)
                        onFileChanged: load()
                        Component.onCompleted: load()
                        function load() {
                            if (!Pages.available(file)) {
                                setSource("")
                                sourceComponent = missingPage
                                return
                            }
                            sourceComponent = undefined
                            if (m.index === 0)
                                setSource(Pages.url(file), {relay: m.relay, shell: shell})
                            else if (m.index === 4)
                                setSource(Pages.url(file), {relay: m.relay, settings: shell.settings, shell: shell})
                            else
                                setSource(Pages.url(file), {relay: m.relay})
                        }
                    }
                    BottomBar {
                        objectName: "bottomBar"
                        visible: !shell.wide
                        Layout.fillWidth: true
                        model: m
                    }
                }
            }
    }

    // Shown in place of a page that is not part of this build yet.
    Component {
        id: missingPage
        EmptyState {
            icon: "construction"
            title: m.destinations[m.index].label
        }
    }
}
