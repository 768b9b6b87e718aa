#include "session/key_input.h"

#include "session/soft_keyboard.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QVariantMap>

#include <algorithm>
#include <unordered_map>

namespace {

// Windows virtual-key codes of the named keys (the letters and digits follow
// a rule, see virtualKeyFor).
enum Vk : int {
    vkBack = 8, vkTab = 9, vkReturn = 13, vkCapital = 20, vkEscape = 27, vkSpace = 32,
    vkPrior = 33, vkNext = 34, vkEnd = 35, vkHome = 36,
    vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40,
    vkSnapshot = 44, vkInsert = 45, vkDelete = 46,
    vkLWin = 91, vkRWin = 92, vkApps = 93, vkF1 = 112,
    vkLShift = 160, vkRShift = 161, vkLControl = 162, vkRControl = 163, vkLMenu = 164, vkRMenu = 165,
};

// Keys whose code does not depend on the side they sit on.
const std::unordered_map<int, int>& vkMap()
{
    static const std::unordered_map<int, int> map = [] {
        std::unordered_map<int, int> m{
            {Qt::Key_Return, vkReturn},
            {Qt::Key_Enter, vkReturn},  // the keypad's Enter
            {Qt::Key_Backspace, vkBack},
            {Qt::Key_Tab, vkTab},
            {Qt::Key_Backtab, vkTab},  // Qt's name for Tab pressed with Shift
            {Qt::Key_Escape, vkEscape},
            {Qt::Key_Space, vkSpace},
            {Qt::Key_PageUp, vkPrior},
            {Qt::Key_PageDown, vkNext},
            {Qt::Key_End, vkEnd},
            {Qt::Key_Home, vkHome},
            {Qt::Key_Left, vkLeft},
            {Qt::Key_Up, vkUp},
            {Qt::Key_Right, vkRight},
            {Qt::Key_Down, vkDown},
            {Qt::Key_Insert, vkInsert},
            {Qt::Key_Delete, vkDelete},
            {Qt::Key_Menu, vkApps},
            {Qt::Key_CapsLock, vkCapital},
            {Qt::Key_Print, vkSnapshot},
            {Qt::Key_Super_L, vkLWin},
            {Qt::Key_Super_R, vkRWin},
            {Qt::Key_AltGr, vkRMenu},  // X11 names the right Alt of many layouts AltGr
        };
        for (int i = 0; i < 12; ++i)
            m.emplace(Qt::Key_F1 + i, vkF1 + i);
        return m;
    }();
    return map;
}

// Modifier keys that exist on both sides: the left code, the right one is +1
// for Shift, Control and Alt; the Windows keys are 91 and 92.
std::optional<int> pairedVirtualKey(int qtKey, KeySide side)
{
    const int right = side == KeySide::right ? 1 : 0;
    switch (qtKey) {
    case Qt::Key_Shift: return vkLShift + right;
    case Qt::Key_Control: return vkLControl + right;
    case Qt::Key_Alt: return vkLMenu + right;
    case Qt::Key_Meta: return vkLWin + right;
    default: return std::nullopt;
    }
}

// The display label of a pressed key. Qt's key names do not know the sides
// of the modifier pairs (nor Super_L/R or AltGr), so those are named here.
QString keyLabel(const QKeyEvent& event, int vk)
{
    switch (vk) {
    case vkLShift: return QStringLiteral("Shift Left");
    case vkRShift: return QStringLiteral("Shift Right");
    case vkLControl: return QStringLiteral("Control Left");
    case vkRControl: return QStringLiteral("Control Right");
    case vkLMenu: return QStringLiteral("Alt Left");
    case vkRMenu: return QStringLiteral("Alt Right");
    case vkLWin: return QStringLiteral("Meta Left");
    case vkRWin: return QStringLiteral("Meta Right");
    default: break;
    }
    const QString label = QKeySequence(event.key()).toString(QKeySequence::PortableText);
    return label.isEmpty() ? event.text() : label;
}

bool isModifierVk(int vk) { return vk == vkLWin || vk == vkRWin || (vk >= vkLShift && vk <= vkRMenu); }
bool isControlOrAltVk(int vk) { return vk >= vkLControl && vk <= vkRMenu; }

// The physical key of an event: its native scan code; synthetic events
// (tests, input methods) carry none, and their Qt key stands in.
quint64 physicalKey(const QKeyEvent& event)
{
    if (event.nativeScanCode() != 0)
        return event.nativeScanCode();
    return (quint64(1) << 32) | quint32(event.key());
}

}  // namespace

NativeKeys platformNativeKeys()
{
#ifdef Q_OS_WIN
    return NativeKeys::windows;
#else
    return NativeKeys::xkb;
#endif
}

KeySide modifierSide(quint32 nativeScanCode, quint32 nativeVirtualKey, NativeKeys scheme)
{
    if (scheme == NativeKeys::windows) {
        // Scan codes with the extended-key flag: right Shift 0x36, right
        // Control 0x11D, right Alt 0x138, right Windows 0x15C. Some paths
        // report the sided virtual keys (VK_RSHIFT, VK_RCONTROL, VK_RMENU, VK_RWIN).
        switch (nativeScanCode & 0x1FF) {
        case 0x36: case 0x11D: case 0x138: case 0x15C: return KeySide::right;
        default: break;
        }
        switch (nativeVirtualKey) {
        case 0xA1: case 0xA3: case 0xA5: case 0x5C: return KeySide::right;
        default: return KeySide::left;
        }
    }
    // XKB keysyms Shift_R, Control_R, Meta_R, Alt_R, Super_R, Hyper_R and
    // ISO_Level3_Shift (AltGr); failing those, the evdev-based key codes of
    // right Shift (62), right Control (105), right Alt (108), right Windows (134).
    switch (nativeVirtualKey) {
    case 0xffe2: case 0xffe4: case 0xffe8: case 0xffea: case 0xffec: case 0xffee: case 0xfe03:
        return KeySide::right;
    case 0:
        break;
    default:
        return KeySide::left;
    }
    switch (nativeScanCode) {
    case 62: case 105: case 108: case 134: return KeySide::right;
    default: return KeySide::left;
    }
}

std::optional<int> virtualKeyFor(int qtKey, KeySide side, bool keypad)
{
    // Qt names letter keys by their capital (Key_A is 'A'), whatever Shift does.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey;
    // Digits of the keypad travel as text, like its operators.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? std::nullopt : std::optional<int>(qtKey);
    if (auto paired = pairedVirtualKey(qtKey, side))
        return paired;
    const auto& map = vkMap();
    if (auto it = map.find(qtKey); it != map.end())
        return it->second;
    return std::nullopt;
}

std::optional<int> virtualKeyFor(const QKeyEvent& event, NativeKeys scheme)
{
    const KeySide side = modifierSide(event.nativeScanCode(), event.nativeVirtualKey(), scheme);
    return virtualKeyFor(event.key(), side, event.modifiers().testFlag(Qt::KeypadModifier));
}

namespace keymsg {

Json key(int vk, bool down, const std::optional<QString>& label)
{
    Json m;
    m["kind"] = "key";
    m["vk"] = vk;
    m["down"] = down;
    if (label)
        m["label"] = wire::fromQString(*label);
    return m;
}

Json text(const QString& text)
{
    Json m;
    m["kind"] = "text";
    m["text"] = wire::fromQString(text);
    return m;
}

Json releaseAll()
{
    Json m;
    m["kind"] = "release-all";
    return m;
}

}  // namespace keymsg

const std::vector<Shortcut>& shortcuts()
{
    static const std::vector<Shortcut> table{
        {QStringLiteral("win"), {vkLWin}, QStringLiteral("Start meni (Win)")},
        {QStringLiteral("winr"), {vkLWin, 'R'}, QStringLiteral("Pokreni… (Win+R)")},
        {QStringLiteral("wind"), {vkLWin, 'D'}, QStringLiteral("Radna površina (Win+D)")},
        {QStringLiteral("alttab"), {vkLMenu, vkTab}, QStringLiteral("Alt+Tab")},
        {QStringLiteral("taskmgr"), {vkLControl, vkLShift, vkEscape}, QStringLiteral("Task Manager (Ctrl+Shift+Esc)")},
        {QStringLiteral("esc"), {vkEscape}, QStringLiteral("Esc")},
        {QStringLiteral("tab"), {vkTab}, QStringLiteral("Tab")},
    };
    return table;
}

QVariantList shortcutMenuItems()
{
    QVariantList items;
    for (const Shortcut& s : shortcuts())
        items.append(QVariantMap{{QStringLiteral("id"), s.id}, {QStringLiteral("label"), s.label}});
    return items;
}

KeyInput::KeyInput(Send send, std::function<void()> focusView, NativeKeys scheme)
    : _send(std::move(send)), _focusView(std::move(focusView)), _scheme(scheme)
{
}

bool KeyInput::_onKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Back)
        return false;  // the system's back action, not a key of the remote computer
    const bool press = event.type() == QEvent::KeyPress;  // also every auto-repeat
    const bool release = event.type() == QEvent::KeyRelease && !event.isAutoRepeat();
    if (!press && !release)
        return true;  // each repeat comes with a synthetic release: not a real one

    const quint64 id = physicalKey(event);
    if (release) {
        const auto it = std::find_if(_held.begin(), _held.end(), [id](const HeldKey& k) { return k.id == id; });
        if (it == _held.end())
            return true;  // its press never went out (the view got focus later)
        if (it->vk && it->onRemote)
            _send(keymsg::key(*it->vk, false));
        _held.erase(it);
        return true;
    }
    if (HeldKey* held = _find(id)) {
        // An auto-repeat, or the same key again under other modifiers: it
        // repeats what its first press did.
        if (held->vk) {
            if (held->onRemote)
                _press(*held);
        } else {
            _sendText(event);
        }
        return true;
    }

    std::optional<int> vk = virtualKeyFor(event, _scheme);
    if (!vk)
        vk = _chordCode(event);
    _held.push_back(HeldKey{id, event.key(), vk, vk ? keyLabel(event, *vk) : QString()});
    if (vk) {
        if (!isModifierVk(*vk))
            _restoreModifiers();
        _press(_held.back());
    } else {
        _sendText(event);
    }
    return true;
}

KeyInput::HeldKey* KeyInput::_find(quint64 id)
{
    for (HeldKey& k : _held)
        if (k.id == id)
            return &k;
    return nullptr;
}

void KeyInput::_press(HeldKey& key)
{
    _send(keymsg::key(*key.vk, true, key.label));
    key.onRemote = true;
}

void KeyInput::_sendText(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty() || text.at(0).unicode() <= 31)
        return;  // nothing, or a control character
    const bool altGr = _isAltGr(event);
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier) && !altGr)
        return;  // a Control or Alt chord is not typing
    if (altGr)
        _liftModifiersForAltGr();
    _send(keymsg::text(text));
}

bool KeyInput::_isAltGr(const QKeyEvent& event) const
{
    const auto mods = event.modifiers();
    if (mods & Qt::GroupSwitchModifier)
        return true;
    if (std::any_of(_held.begin(), _held.end(), [](const HeldKey& k) { return k.qtKey == Qt::Key_AltGr; }))
        return true;
    // Windows reports AltGr as Control+Alt; a key that still produced a
    // character with both held was typed with AltGr.
    return _scheme == NativeKeys::windows && (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
}

std::optional<int> KeyInput::_chordCode(const QKeyEvent& event) const
{
    // Control or Alt with Shift turns a digit into its symbol ("!"), which
    // has no code; the chord means the key itself (Alt+Shift+1).
    if (!(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return std::nullopt;
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).unicode() > 31 && _isAltGr(event))
        return std::nullopt;  // an AltGr character travels as text
    if (_scheme == NativeKeys::windows) {
        const quint32 vk = event.nativeVirtualKey();
        if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
            return int(vk);
        return std::nullopt;
    }
    // XKB key codes 10 to 19: the digit row, 1 to 9 and 0.
    const quint32 code = event.nativeScanCode();
    if (code >= 10 && code <= 19)
        return code == 19 ? int('0') : int('1' + (code - 10));
    return std::nullopt;
}

void KeyInput::_liftModifiersForAltGr()
{
    for (auto it = _held.rbegin(); it != _held.rend(); ++it) {
        if (it->vk && isControlOrAltVk(*it->vk) && it->onRemote) {
            _send(keymsg::key(*it->vk, false));
            it->onRemote = false;
        }
    }
}

void KeyInput::_restoreModifiers()
{
    for (HeldKey& k : _held)
        if (k.vk && isModifierVk(*k.vk) && !k.onRemote)
            _press(k);
}

void KeyInput::_sendKeyTap(int vk)
{
    _send(keymsg::key(vk, true));
    _send(keymsg::key(vk, false));
}

void KeyInput::_sendCombo(const std::vector<int>& codes)
{
    for (int vk : codes)
        _send(keymsg::key(vk, true));
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        _send(keymsg::key(*it, false));
    if (_focusView)
        _focusView();
}

void KeyInput::_onShortcut(const QString& id)
{
    const auto& table = shortcuts();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Shortcut& s) { return s.id == id; });
    if (it != table.end())
        _sendCombo(it->keys);
}

bool KeyInput::_onKbChanged(const QString& value)
{
    const auto input = interpretSoftKeyboard(value);
    if (!input)
        return false;
    if (input->backspace)
        _sendKeyTap(vkBack);
    for (const QString& piece : input->texts)
        _send(keymsg::text(piece));
    return true;
}
