pragma Singleton
import QtQuick
import Remote

// The console's colours, built around the seed colour 0xFF1F5F7E, for the
// light and the dark appearance. When the system switches between light and
// dark, every colour eases over 200 ms: `t` runs from 0 (light) to 1 (dark)
// and each colour is mixed from its light and dark value.
QtObject {
    id: theme

    readonly property color seed: "#1F5F7E"
    readonly property bool dark: Appearance.dark
    property real t: 0
    // Names beginning with "on" cannot take an initial binding in QML (they
    // read as signal handlers), so those colours are bound here.
    Component.onCompleted: {
        t = dark ? 1 : 0
        onPrimary = Qt.binding(() => _mix("#FFFFFF", "#00344B"))
        onPrimaryContainer = Qt.binding(() => _mix("#001E2D", "#C6E7FA"))
        onTonal = Qt.binding(() => _mix("#12303F", "#D2E4EF"))
        onSurface = Qt.binding(() => _mix("#161C20", "#DFE4E8"))
        onBanner = Qt.binding(() => _mix("#4A3400", "#F8E2B8"))
    }

    property NumberAnimation _ease: NumberAnimation {
        target: theme
        property: "t"
        duration: 200
        easing.type: Easing.InOutQuad
    }
    onDarkChanged: {
        _ease.stop()
        _ease.from = t
        _ease.to = dark ? 1 : 0
        _ease.start()
    }

    function _mix(light, dark) {
        const a = Qt.color(light), b = Qt.color(dark)
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                       a.a + (b.a - a.a) * t)
    }

    readonly property color primary: _mix("#1F5F7E", "#8ECDF0")
    property color onPrimary
    readonly property color primaryContainer: _mix("#C6E7FA", "#0C4A66")
    property color onPrimaryContainer
    readonly property color tonal: _mix("#DCE8F0", "#2A3A44")
    property color onTonal
    readonly property color background: _mix("#F5F8FA", "#0F1417")
    readonly property color surface: _mix("#FFFFFF", "#171D21")
    readonly property color surfaceVariant: _mix("#EDF2F5", "#222A30")
    property color onSurface
    readonly property color muted: _mix("#56636C", "#A3AFB8")
    readonly property color outline: _mix("#72808A", "#8A959D")
    readonly property color outlineVariant: _mix("#D3DCE2", "#333D44")
    readonly property color error: _mix("#BA1A1A", "#FFB4AB")
    readonly property color banner: _mix("#FFF1D6", "#3A3020")
    property color onBanner

    readonly property int cardRadius: 14
    readonly property string iconFont: "Material Icons"

    // `c` at the given opacity (tints of the status colours).
    function tint(c, alpha) {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }
}
