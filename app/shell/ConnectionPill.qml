import QtQuick
import QtQuick.Controls
import Remote

// The state of the relay connection as a Pill; its tooltip is the last error.
Pill {
    id: cp
    property RelayClient relay
    readonly property int relayState: relay ? relay.state : 0
    label: Ui.connectionText(cp.relayState)
    color: Ui.connectionColor(cp.relayState)

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 500
    ToolTip.text: Ui.connectionTooltip(cp.relayState, relay ? relay.lastError : "")
}
