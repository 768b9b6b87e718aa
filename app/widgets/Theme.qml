pragma Singleton
import QtQuick
import Remote

// The console's colours, built around the seed colour 0xFF1F5F7E, for the
// light and the dark appearance. Every colour eases over 200 ms when the
// system switches between light and dark.
Item {
    id: theme

    readonly property color seed: "#1F5F7E"
    readonly property bool dark: Appearance.dark

    property color primary: dark ? "#8ECDF0" : "#1F5F7E"
    property color onPrimary: dark ? "#00344B" : "#FFFFFF"
    property color primaryContainer: dark ? "#0C4A66" : "#C6E7FA"
    property color onPrimaryContainer: dark ? "#C6E7FA" : "#001E2D"
    property color tonal: dark ? "#2A3A44" : "#DCE8F0"
    property color onTonal: dark ? "#D2E4EF" : "#12303F"
    property color background: dark ? "#0F1417" : "#F5F8FA"
    property color surface: dark ? "#171D21" : "#FFFFFF"
    property color surfaceVariant: dark ? "#222A30" : "#EDF2F5"
    property color onSurface: dark ? "#DFE4E8" : "#161C20"
    property color muted: dark ? "#A3AFB8" : "#56636C"
    property color outline: dark ? "#8A959D" : "#72808A"
    property color outlineVariant: dark ? "#333D44" : "#D3DCE2"
    property color error: dark ? "#FFB4AB" : "#BA1A1A"
    property color banner: dark ? "#3A3020" : "#FFF1D6"
    property color onBanner: dark ? "#F8E2B8" : "#4A3400"

    readonly property int cardRadius: 14
    readonly property string iconFont: "Material Icons"

    Behavior on primary { ColorAnimation { duration: 200 } }
    Behavior on onPrimary { ColorAnimation { duration: 200 } }
    Behavior on primaryContainer { ColorAnimation { duration: 200 } }
    Behavior on onPrimaryContainer { ColorAnimation { duration: 200 } }
    Behavior on tonal { ColorAnimation { duration: 200 } }
    Behavior on onTonal { ColorAnimation { duration: 200 } }
    Behavior on background { ColorAnimation { duration: 200 } }
    Behavior on surface { ColorAnimation { duration: 200 } }
    Behavior on surfaceVariant { ColorAnimation { duration: 200 } }
    Behavior on onSurface { ColorAnimation { duration: 200 } }
    Behavior on muted { ColorAnimation { duration: 200 } }
    Behavior on outline { ColorAnimation { duration: 200 } }
    Behavior on outlineVariant { ColorAnimation { duration: 200 } }
    Behavior on error { ColorAnimation { duration: 200 } }
    Behavior on banner { ColorAnimation { duration: 200 } }
    Behavior on onBanner { ColorAnimation { duration: 200 } }

    // `c` at the given opacity (tints of the status colours).
    function tint(c, alpha) {
        return Qt.rgba(c.r, c.g, c.b, alpha)
    }
}
