#pragma once
// Keyboard input for the remote computer (a Windows machine). Keys that have
// a Windows virtual-key code travel as a press and a release of that code;
// everything else travels as the text the local layout produced. Shortcut
// combinations and the on-screen keyboard's hidden field end up here too.

#include "wire_json.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

// Shift, Control, Alt and Windows exist twice; Windows tells them apart.
enum class KeySide { left, right };

// How the platform fills QKeyEvent's native codes: Windows gives scan codes
// with the extended-key bit (0x100); X11 and Wayland give the XKB key code
// (evdev code + 8) and the keysym.
enum class NativeKeys { windows, xkb };
NativeKeys platformNativeKeys();

// Which key of a modifier pair the native codes name; left when they name
// neither (synthetic events, unknown platforms).
KeySide modifierSide(quint32 nativeScanCode, quint32 nativeVirtualKey, NativeKeys scheme);

// The Windows virtual-key code of a Qt key: A–Z → 65–90, 0–9 → 48–57 (not
// on the keypad), plus the fixed table of named keys; nothing otherwise.
std::optional<int> virtualKeyFor(int qtKey, KeySide side = KeySide::left, bool keypad = false);
std::optional<int> virtualKeyFor(const QKeyEvent& event, NativeKeys scheme = platformNativeKeys());

// The "input" payloads (sendInput adds "type":"input" in front).
namespace keymsg {
Json key(int vk, bool down, const std::optional<QString>& label = std::nullopt);
Json text(const QString& text);
Json releaseAll();
}  // namespace keymsg

struct Shortcut {
    QString id;
    std::vector<int> keys;  // pressed in this order, released in reverse
    QString label;          // menu text
};
// The shortcut menu, in menu order.
const std::vector<Shortcut>& shortcuts();
// Menu entries for QML: one {"id", "label"} map per shortcut, in order.
QVariantList shortcutMenuItems();

// Turns key events, menu choices and on-screen keyboard changes into input
// messages. `send` is the connection's sendInput; `focusView` gives the
// remote screen view keyboard focus again (after a shortcut).
class KeyInput {
public:
    using Send = std::function<void(const Json&)>;

    KeyInput(Send send, std::function<void()> focusView, NativeKeys scheme = platformNativeKeys());

    // Every key event the remote screen view receives while it has focus.
    // Always handled, so the application does not act on those keys (no
    // focus traversal with Tab while the view has focus).
    bool _onKey(const QKeyEvent& event);

    void _sendKeyTap(int vk);
    void _sendCombo(const std::vector<int>& codes);
    // Unknown ids do nothing.
    void _onShortcut(const QString& id);

    // A new value of the hidden soft-keyboard field; returns true when the
    // field must be reset to the sentinel (`_resetKb`).
    bool _onKbChanged(const QString& value);
    // The on-screen keyboard's send action: Enter.
    void _submit() { _sendKeyTap(13); }

private:
    Send _send;
    std::function<void()> _focusView;
    NativeKeys _scheme;
};
