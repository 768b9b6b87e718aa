#pragma once
// Keyboard input for the remote computer (a Windows machine). Keys that have
// a Windows virtual-key code travel as a press and a release of that code;
// everything else travels as the text the local layout produced. Shortcut
// combinations and the on-screen keyboard's hidden field end up here too.

#include "relay/wire_json.h"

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
//
// Every key is followed from its press to its release by the physical key
// (the native scan code), because the Qt key of a release depends on the
// modifiers held at that moment: 1 pressed alone and released under Shift
// comes back as "!". The release sends the release of exactly the code the
// press sent, and nothing when the press sent text or nothing; so no key is
// left held on the remote computer, whatever the order of the releases.
//
// AltGr: a character typed with AltGr (Windows reports it as Control+Alt
// with text, X11 as the group switch or the AltGr key held) travels as text,
// after the releases of the Control and Alt codes that AltGr pressed on the
// remote computer, so the character does not arrive as a Control+Alt chord.
// Should a key with a code follow while AltGr is still held, those
// modifiers are pressed again first (a real Control+Alt chord).
class KeyInput {
public:
    using Send = std::function<void(const Json&)>;

    KeyInput(Send send, std::function<void()> focusView, NativeKeys scheme = platformNativeKeys());

    // Every key event the remote screen view receives while it has focus.
    // Handled, so the application does not act on those keys (no focus
    // traversal with Tab while the view has focus), except the system's back
    // key, which is not a key of the remote computer: the page leaves on it.
    bool _onKey(const QKeyEvent& event);
    // The remote side was told to release everything: nothing is held.
    void _forgetHeld() { _held.clear(); }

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
    // A key that is down here, by its physical identity.
    struct HeldKey {
        quint64 id;
        int qtKey;                // as the press named it
        std::optional<int> vk;    // the code its press sent; none: text or nothing
        QString label;
        bool onRemote = false;    // the code is down on the remote computer
    };
    HeldKey* _find(quint64 id);
    void _press(HeldKey& key);
    void _sendText(const QKeyEvent& event);
    bool _isAltGr(const QKeyEvent& event) const;
    std::optional<int> _chordCode(const QKeyEvent& event) const;
    void _liftModifiersForAltGr();
    void _restoreModifiers();

    Send _send;
    std::function<void()> _focusView;
    NativeKeys _scheme;
    std::vector<HeldKey> _held;  // in the order they went down
};
