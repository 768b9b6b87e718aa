import QtQuick
import QtQuick.Controls
import Remote

// The state of the relay connection as a Pill; its tooltip is the last error.
Pill {
    id: cp
    property RelayClient relay
    readonly property int state: relay ? relay.state : 0
    label: Ui.connectionText(cp.state)
    color: Ui.connectionColor(cp.state)

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 500
    ToolTip.text: Ui.connectionTooltip(cp.state, relay ? relay.lastError : "")
}
