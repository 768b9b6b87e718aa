import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Remote

// The device list: counts, search and online filter, devices grouped by
// client; connect to an online, free device or open a device's details.
ListView {
    id: page
    required property RelayClient relay
    // The home shell: openSession(deviceId) and openDetail(deviceId).
    property Item shell
    // The tile layout follows the window: wide from 560 px.
    property real windowWidth: Window.width
    readonly property bool wide: windowWidth >= 560
    readonly property alias model_: vm
    readonly property real margin: wide ? 24 : 12

    clip: true
    spacing: 8
    // Tiles that leave the view (a search, a scroll) wait in a pool for the
    // next rows instead of being destroyed and made again.
    reuseItems: true
    // No highlight: the view's own (an invisible item) would glide after the
    // current row at 400 px/s, drawing every frame for minutes when a big
    // list puts that row hundreds of thousands of pixels away.
    highlightFollowsCurrentItem: false
    boundsBehavior: Flickable.DragAndOvershootBounds
    ScrollBar.vertical: ScrollBar {}

    // Tab into a row below the visible part scrolls it into view.
    FocusScroller { flickable: page }

    DevicesPageModel {
        id: vm
        relay: page.relay
    }

    // Pulling the list down past the threshold asks for a fresh list.
    readonly property real pullThreshold: 80
    property bool pullArmed: false
    onContentYChanged: if (dragging && contentY - originY < -pullThreshold) pullArmed = true
    onDraggingChanged: {
        if (!dragging && pullArmed) {
            pullArmed = false
            vm.refreshList()
        }
    }

    // A list model changed in place: tiles and the scroll position stay put
    // across redraws and pushed lists.
    model: vm.rows

    // Many rows inserted above the ones in view (a big list pushed while the
    // view shows the end of a short one) can leave the view over no rows at
    // all, laying out again on every frame: the view does not follow them.
    // Then it is put back on the row that was at its top.
    property int _topBeforeInsert: -1
    property int _insertedAbove: 0
    Connections {
        target: vm.rows
        function onRowsAboutToBeInserted(parent, first, last) {
            if (page._topBeforeInsert < 0) {
                page._topBeforeInsert = page.indexAt(page.width / 2, Math.max(page.contentY, 0) + 1)
                page._insertedAbove = 0
                Qt.callLater(page._keepRowsInView)
            }
            if (page._topBeforeInsert >= 0 && first <= page._topBeforeInsert) {
                page._topBeforeInsert += last - first + 1
                page._insertedAbove += last - first + 1
            }
        }
    }
    function _keepRowsInView() {
        const top = _topBeforeInsert
        _topBeforeInsert = -1
        if (top >= 0 && _insertedAbove >= 100 && top < count && !moving && !dragging)
            positionViewAtIndex(top, ListView.Beginning)
    }

    header: ColumnLayout {
        width: page.width
        spacing: 16
        // A resized window changes the header's height: keep the top in view,
        // but only while the header was in view; a list scrolled down stays
        // where the technician left it.
        property real shownHeight: 0
        onImplicitHeightChanged: {
            const headerInView = page.contentY - page.originY < shownHeight
            shownHeight = implicitHeight
            if (headerInView && !page.moving && !page.dragging)
                page.positionViewAtBeginning()
        }

        // Shown above the list while it is pulled down.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 0
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                y: -40
                name: "refresh"
                size: 24
                color: page.pullArmed ? Theme.primary : Theme.muted
                visible: page.contentY - page.originY < -16
            }
        }
        PageHeader {
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            Layout.topMargin: 8
            title: "Uređaji"
            subtitle: "Računari sa instaliranim agentom"
            IconButton {
                objectName: "refreshButton"
                iconName: "refresh"
                tip: "Osveži"
                tonal: true
                enabled: vm.canRefresh
                onClicked: vm.refreshList()
            }
        }
        StatRow {
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            cards: vm.stats
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: page.margin
            Layout.rightMargin: page.margin
            spacing: 12
            OutlinedField {
                id: search
                objectName: "searchField"
                width: Math.min(320, parent.width)
                placeholder: "Pretraga (ime, klijent, IP…)"
                leadingIcon: "search"
                onTextChanged: vm.search = text
                IconButton {
                    visible: search.text !== ""
                    Accessible.name: "Obriši pretragu"
                    iconName: "close"
                    width: 36
                    height: 36
                    onClicked: search.text = ""
                }
            }
            SegmentedControl {
                objectName: "filterSegments"
                labels: vm.segments
                currentIndex: vm.filter
                onActivated: index => vm.filter = index
            }
        }
        Item { Layout.preferredHeight: 4 }
    }

    // One delegate for both kinds of row, a group header and a device tile,
    // the one not in use hidden: a row taken from the pool for the other
    // kind only changes what is shown, instead of making a new tile.
    delegate: Item {
        id: rowItem
        required property string kind
        required property var row
        readonly property bool isGroup: kind === "group"
        width: page.width
        implicitHeight: isGroup ? 40 : tile.implicitHeight
        height: implicitHeight

        Row {
            visible: rowItem.isGroup
            x: page.margin + 4
            y: 12
            width: parent.width - x - page.margin
            height: 28
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: rowItem.isGroup ? rowItem.row.icon || "" : ""
                size: 20
                color: Theme.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 140)
                text: rowItem.isGroup ? rowItem.row.client || "" : ""
                horizontalAlignment: Text.AlignLeft
                color: Theme.onSurface
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: rowItem.isGroup ? rowItem.row.countText || "" : ""
                color: Theme.muted
                font.pixelSize: 12
            }
        }
        // The tile keeps the page's margins.
        DeviceTile {
            id: tile
            visible: !rowItem.isGroup
            x: page.margin
            width: parent.width - 2 * page.margin
            wide: page.wide
            row: rowItem.isGroup ? ({}) : rowItem.row
            onConnectRequested: if (page.shell) page.shell.openSession(rowItem.row.id)
            onTapped: if (page.shell) page.shell.openDetail(rowItem.row.id)
        }
    }

    footer: Item {
        width: page.width
        // The empty state fills the rest of the page; 24 px end space otherwise.
        // (The footer can be made before the header.)
        height: vm.empty ? Math.max(260, page.height - (page.headerItem ? page.headerItem.height : 0)) : 24
        EmptyState {
            objectName: "devicesEmpty"
            visible: vm.empty
            anchors.fill: parent
            icon: vm.emptyIcon
            title: vm.emptyTitle
            subtitle: vm.emptySubtitle
        }
    }
}
