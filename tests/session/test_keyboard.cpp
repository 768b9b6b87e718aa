// Keyboard input for the remote computer: hardware keys, shortcut combos and
// the on-screen keyboard's hidden field, checked as the exact wire payloads.
// Kept whole (it is long): the cases are tables of keys and their payloads.
#include "session/key_input.h"
#include "session/soft_keyboard.h"

#include <QKeyEvent>
#include <QtTest>

namespace {

// Records every payload KeyInput hands to sendInput, as compact JSON text.
struct Recorder {
    // Payloads are kept in sending order, so the tests can check sequence as well as content.
    QStringList sent;
    int focusRequests = 0;
    // Declared last on purpose: members are built in declaration order, so the list and the
    // counter exist before the callbacks can reach them. The callbacks hold this, so a Recorder
    // has to stay where it was built. Scan codes and keysyms given to it are read as X11 ones.
    KeyInput input{[this](const Json& m) { sent << QString::fromStdString(wire::encode(m)); },
                   [this] { ++focusRequests; }, NativeKeys::xkb};
};

// The scan code and keysym default to 0, as in a synthetic event with no native codes. Tests that
// depend on the side of a modifier pass real ones.
QKeyEvent press(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}, quint32 scan = 0,
                quint32 keysym = 0, bool autoRepeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, mods, scan, keysym, 0, text, autoRepeat);
}
QKeyEvent release(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}, quint32 scan = 0,
                  quint32 keysym = 0, bool autoRepeat = false)
{
    return QKeyEvent(QEvent::KeyRelease, key, mods, scan, keysym, 0, text, autoRepeat);
}

// Builds the exact text of a key message without a label, so the order of the members counts too:
// key(65, false) is {"kind":"key","vk":65,"down":false}. It fits releases of hardware keys, and
// both halves of the presses made by shortcuts and the on-screen keyboard, which carry no label.
QString key(int vk, bool down) { return QStringLiteral("{\"kind\":\"key\",\"vk\":%1,\"down\":%2}").arg(vk).arg(down ? "true" : "false"); }

// A press carries "label" after "down"; the label's exact text is the local
// keyboard support's, so only its presence and place are pinned here.
void verifyLabelledPress(const QString& sent, int vk)
{
    // The head ends with the quote that opens the label, so a match also proves that the label
    // comes straight after "down".
    const QString head = QStringLiteral("{\"kind\":\"key\",\"vk\":%1,\"down\":true,\"label\":\"").arg(vk);
    QVERIFY2(sent.startsWith(head), qPrintable(sent));
    // With an empty label only the closing quote and brace would follow the head, which is exactly
    // 2 characters more. A failed check here leaves this helper only; the calling test runs on,
    // already marked as failed.
    QVERIFY2(sent.size() > head.size() + 2, qPrintable(sent));  // not an empty label
}

// One key event as Qt delivers it on a platform: 'p' press, 'r' release,
// 'P' auto-repeat press, 'R' auto-repeat release; the native scan code and
// virtual key as that platform fills them (Windows: scan code with the
// extended-key bit and VK_*; X11: the XKB key code and the keysym).
struct Ev {
    char type;
    int key;
    // Kept as int and turned into Qt::KeyboardModifiers when the event is built. The Windows rows
    // give the state after the event, the X11 rows the state before it: a Shift press has Sh on
    // Windows and 0 on X11.
    int mods;
    QString text;
    quint32 scan;
    quint32 nativeKey;
};
using Evs = std::vector<Ev>;

// The payloads in short: "+65" press, "-65" release, "t:@" text.
QString brief(const Json& m)
{
    const std::string kind = m["kind"].get<std::string>();
    // The label is left out, so the sequence tables pin only codes, direction and order. A press
    // of vk 65 becomes "+65" whatever its label says.
    if (kind == "key")
        return QStringLiteral("%1%2").arg(m["down"].get<bool>() ? "+" : "-").arg(m["vk"].get<int>());
    if (kind == "text")
        return QStringLiteral("t:") + QString::fromStdString(m["text"].get<std::string>());
    // Another kind shows up under its own name, so an unexpected message makes the comparison fail
    // instead of vanishing.
    return QString::fromStdString(kind);
}

// Plain ints, so that Ctl | Alt is an int as well and fits Ev::mods in a braced initializer; the
// Qt enumerators would combine into a QFlags object.
constexpr int Ctl = Qt::ControlModifier, Alt = Qt::AltModifier, Sh = Qt::ShiftModifier,
              Grp = Qt::GroupSwitchModifier;

}  // namespace

// Lets a whole event list be stored as one column of a test table. The macro has to stand at
// global scope, outside the unnamed namespace, and before the first addColumn<Evs>.
Q_DECLARE_METATYPE(Evs)

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the function with the _data suffix first and then runs virtualKeyTable once
    // for each row. The values of a row must follow the order and types of the columns.
    void virtualKeyTable_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("vk");  // -1: no code
        // Letters and digits are checked at both ends of their ranges: A to Z is 65 to 90, 0 to 9
        // is 48 to 57, the same numbers as their ASCII capitals and digits.
        QTest::newRow("A") << int(Qt::Key_A) << false << false << 65;
        QTest::newRow("Z") << int(Qt::Key_Z) << false << false << 90;
        QTest::newRow("0") << int(Qt::Key_0) << false << false << 48;
        QTest::newRow("9") << int(Qt::Key_9) << false << false << 57;
        // Qt gives keypad digits the same key value as the top row, so only the keypad flag tells
        // them apart. With it set there is no code, and the digit goes out as text instead.
        QTest::newRow("keypad 7 is text") << int(Qt::Key_7) << false << true << -1;
        QTest::newRow("Enter") << int(Qt::Key_Return) << false << false << 13;
        QTest::newRow("Numpad Enter") << int(Qt::Key_Enter) << false << true << 13;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << false << false << 8;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << false << false << 9;
        // Qt reports Tab under Shift as a key of its own. It has to map to the same 9 as Tab,
        // since Shift already travels as a separate key.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << false << false << 9;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false << 27;
        QTest::newRow("Space") << int(Qt::Key_Space) << false << false << 32;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << false << false << 33;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << false << false << 34;
        QTest::newRow("End") << int(Qt::Key_End) << false << false << 35;
        QTest::newRow("Home") << int(Qt::Key_Home) << false << false << 36;
        QTest::newRow("Left") << int(Qt::Key_Left) << false << false << 37;
        QTest::newRow("Up") << int(Qt::Key_Up) << false << false << 38;
        QTest::newRow("Right") << int(Qt::Key_Right) << false << false << 39;
        QTest::newRow("Down") << int(Qt::Key_Down) << false << false << 40;
        QTest::newRow("Insert") << int(Qt::Key_Insert) << false << false << 45;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << false << false << 46;
        // Key_Meta needs the side to choose between 91 and 92, while Super_L and Super_R below
        // name their side themselves and are tested with the side flag left unset.
        QTest::newRow("Left Windows") << int(Qt::Key_Meta) << false << false << 91;
        QTest::newRow("Right Windows") << int(Qt::Key_Meta) << true << false << 92;
        QTest::newRow("Super_L") << int(Qt::Key_Super_L) << false << false << 91;
        QTest::newRow("Super_R") << int(Qt::Key_Super_R) << false << false << 92;
        QTest::newRow("Context menu") << int(Qt::Key_Menu) << false << false << 93;
        // Modifiers map to the codes of one side, not to a shared one: left is the even number and
        // right the next, as with 160 and 161 for Shift.
        QTest::newRow("Left Shift") << int(Qt::Key_Shift) << false << false << 160;
        QTest::newRow("Right Shift") << int(Qt::Key_Shift) << true << false << 161;
        QTest::newRow("Left Control") << int(Qt::Key_Control) << false << false << 162;
        QTest::newRow("Right Control") << int(Qt::Key_Control) << true << false << 163;
        QTest::newRow("Left Alt") << int(Qt::Key_Alt) << false << false << 164;
        QTest::newRow("Right Alt") << int(Qt::Key_Alt) << true << false << 165;
        // AltGr is the right Alt key whatever side is passed in, so it gives 165 even with the
        // flag saying left.
        QTest::newRow("AltGr") << int(Qt::Key_AltGr) << false << false << 165;
        QTest::newRow("Caps Lock") << int(Qt::Key_CapsLock) << false << false << 20;
        QTest::newRow("Print Screen") << int(Qt::Key_Print) << false << false << 44;
        QTest::newRow("F1") << int(Qt::Key_F1) << false << false << 112;
        QTest::newRow("F12") << int(Qt::Key_F12) << false << false << 123;
        // The function keys run from 112 for F1 to 112 + 11 = 123 for F12, and the mapping has to
        // stop there.
        QTest::newRow("F13 has none") << int(Qt::Key_F13) << false << false << -1;
        QTest::newRow("comma") << int(Qt::Key_Comma) << false << false << -1;
        // For a letter like this Qt uses the Unicode value as the key, here 0x160. It has no code
        // and depends on the layout, so it can only travel as text.
        QTest::newRow("š") << 0x160 << false << false << -1;
        QTest::newRow("Num Lock") << int(Qt::Key_NumLock) << false << false << -1;
        QTest::newRow("Pause") << int(Qt::Key_Pause) << false << false << -1;
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << false << true << -1;
    }
    void virtualKeyTable()
    {
        QFETCH(int, qtKey);
        QFETCH(bool, right);
        QFETCH(bool, keypad);
        QFETCH(int, vk);
        // An empty result becomes -1 so that one int column covers both outcomes.
        QCOMPARE(virtualKeyFor(qtKey, right ? KeySide::right : KeySide::left, keypad).value_or(-1), vk);
    }

    // The side of a modifier comes from the native codes each platform gives.
    void modifierSides_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<quint32>("scan");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<bool>("right");
        // On X11 the two keys of a pair have different keysyms and also different key codes, so
        // either can tell the side.
        QTest::newRow("xkb Shift_L") << false << 50u << 0xffe1u << false;
        QTest::newRow("xkb Shift_R") << false << 62u << 0xffe2u << true;
        QTest::newRow("xkb Control_R") << false << 105u << 0xffe4u << true;
        QTest::newRow("xkb Alt_R") << false << 108u << 0xffeau << true;
        QTest::newRow("xkb Super_R") << false << 134u << 0xffecu << true;
        // Without a keysym the key code must be enough: 105 is the same right Control key as two
        // rows up.
        QTest::newRow("xkb key code only") << false << 105u << 0u << true;
        // An event with no native codes counts as left, which keeps the press and the release of a
        // synthetic modifier on the same code.
        QTest::newRow("synthetic") << false << 0u << 0u << false;
        // Windows gives both Shift keys the virtual key 0x10, and neither scan code has the
        // extended bit. Only 0x2A against 0x36 tells them apart.
        QTest::newRow("win LShift") << true << 0x2Au << 0x10u << false;
        QTest::newRow("win RShift") << true << 0x36u << 0x10u << true;
        // The two Control keys share the virtual key 0x11 and the base scan code 0x1D. The right
        // one adds the extended bit: 0x1D + 0x100 = 0x11D.
        QTest::newRow("win LControl") << true << 0x1Du << 0x11u << false;
        QTest::newRow("win RControl") << true << 0x11Du << 0x11u << true;
        QTest::newRow("win RAlt") << true << 0x138u << 0x12u << true;
        // Both Windows keys have the extended bit set, so treating that bit as "right" would be
        // wrong for this pair.
        QTest::newRow("win LWin") << true << 0x15Bu << 0x5Bu << false;
        QTest::newRow("win RWin") << true << 0x15Cu << 0x5Cu << true;
        // With no scan code, a virtual key that already names its side has to decide.
        QTest::newRow("win VK_RCONTROL") << true << 0u << 0xA3u << true;
    }
    void modifierSides()
    {
        QFETCH(bool, windows);
        QFETCH(quint32, scan);
        QFETCH(quint32, virtualKey);
        QFETCH(bool, right);
        QCOMPARE(modifierSide(scan, virtualKey, windows ? NativeKeys::windows : NativeKeys::xkb) == KeySide::right,
                 right);
    }

    void letterPressCarriesLabelReleaseDoesNot()
    {
        Recorder r;
        // The return value says that the event was handled; the page's back key below is the case
        // where it is false.
        QVERIFY(r.input._onKey(press(Qt::Key_A, {}, "a")));
        QVERIFY(r.input._onKey(release(Qt::Key_A, {}, "a")));
        QCOMPARE(r.sent.size(), 2);
        verifyLabelledPress(r.sent[0], 65);
        QCOMPARE(r.sent[1], key(65, false));
    }

    // Four events go in and three payloads come out. The release marked as auto-repeat is dropped,
    // so the remote computer sees the key go down twice and up once, as with a key that is really
    // held.
    void autoRepeatIsAPressEveryTimeAndItsSyntheticReleaseIsIgnored()
    {
        Recorder r;
        r.input._onKey(press(Qt::Key_A, {}, "a"));
        r.input._onKey(release(Qt::Key_A, {}, "a", 0, 0, true));
        r.input._onKey(press(Qt::Key_A, {}, "a", 0, 0, true));
        r.input._onKey(release(Qt::Key_A, {}, "a"));
        QCOMPARE(r.sent.size(), 3);
        verifyLabelledPress(r.sent[0], 65);
        verifyLabelledPress(r.sent[1], 65);
        QCOMPARE(r.sent[2], key(65, false));
    }

    // Whole key sequences as each platform delivers them. Whatever the order
    // of the releases, every code pressed on the remote computer is released
    // and nothing is released that was not pressed; AltGr characters arrive
    // as text and not as Control+Alt chords.
    void keySequences_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<Evs>("events");
        QTest::addColumn<QStringList>("sent");
        // Windows: AltGr is a left Control (scan 0x1D) and a right Alt
        // (0x138) pressed together; the key then comes with both modifiers
        // and the character as its key and text.
        const Ev winCtlDown{'p', Qt::Key_Control, Ctl, {}, 0x1D, 0x11};
        // The modifiers are already 0 because the Windows rows carry the state after the event.
        const Ev winCtlUp{'r', Qt::Key_Control, 0, {}, 0x1D, 0x11};
        const Ev winAltGrDown{'p', Qt::Key_Alt, Ctl | Alt, {}, 0x138, 0x12};
        const Ev winAltGrUp{'r', Qt::Key_Alt, Ctl, {}, 0x138, 0x12};
        const Ev winShiftDown{'p', Qt::Key_Shift, Sh, {}, 0x2A, 0x10};
        const Ev winShiftUp{'r', Qt::Key_Shift, 0, {}, 0x2A, 0x10};
        // Left Alt and AltGr share the virtual key 0x12. Only the scan code, 0x38 against 0x138,
        // separates a real Control+Alt chord from AltGr.
        const Ev winAltDown{'p', Qt::Key_Alt, Alt, {}, 0x38, 0x12};
        const Ev winAltUp{'r', Qt::Key_Alt, 0, {}, 0x38, 0x12};
        // The two modifiers go out at once as +162 and +165. The @ has no code, so the chord is
        // first lifted in reverse order, -165 and -162, and then the character is sent. Otherwise
        // the remote computer would receive it with Control and Alt down. The real releases at the
        // end send nothing, as both codes are already up.
        QTest::newRow("win AltGr+V is @")
            << true
            << Evs{winCtlDown, winAltGrDown, {'p', Qt::Key_At, Ctl | Alt, "@", 0x2F, 0x56},
                   {'r', Qt::Key_At, Ctl | Alt, "@", 0x2F, 0x56}, winAltGrUp, winCtlUp}
            << QStringList{"+162", "+165", "-165", "-162", "t:@"};
        // The second press finds the chord already lifted and sends only its text. Here Control is
        // released before AltGr, which makes no difference to the payloads.
        QTest::newRow("win AltGr+Q twice is two backslashes")
            << true
            << Evs{winCtlDown, winAltGrDown, {'p', Qt::Key_Backslash, Ctl | Alt, "\\", 0x10, 0x51},
                   {'r', Qt::Key_Backslash, Ctl | Alt, "\\", 0x10, 0x51},
                   {'p', Qt::Key_Backslash, Ctl | Alt, "\\", 0x10, 0x51},
                   {'r', Qt::Key_Backslash, Ctl | Alt, "\\", 0x10, 0x51}, winCtlUp, winAltGrUp}
            << QStringList{"+162", "+165", "-165", "-162", "t:\\", "t:\\"};
        QTest::newRow("win AltGr+E is the euro sign")
            << true
            << Evs{winCtlDown, winAltGrDown, {'p', 0x20AC, Ctl | Alt, "€", 0x12, 0x45},
                   {'r', 0x20AC, Ctl | Alt, "€", 0x12, 0x45}, winAltGrUp, winCtlUp}
            << QStringList{"+162", "+165", "-165", "-162", "t:€"};
        // The last release arrives as a plain G because AltGr is already up. G has a code of its
        // own, but this key's press went out as text, so a -71 would release something that was
        // never pressed.
        QTest::newRow("win AltGr+F and AltGr+G are brackets, AltGr released first")
            << true
            << Evs{winCtlDown, winAltGrDown, {'p', Qt::Key_BracketLeft, Ctl | Alt, "[", 0x21, 0x46},
                   {'r', Qt::Key_BracketLeft, Ctl | Alt, "[", 0x21, 0x46},
                   {'p', Qt::Key_BracketRight, Ctl | Alt, "]", 0x22, 0x47}, winAltGrUp, winCtlUp,
                   {'r', Qt::Key_G, 0, "g", 0x22, 0x47}}
            << QStringList{"+162", "+165", "-165", "-162", "t:[", "t:]"};
        // Delete has the code 46 and belongs in a chord, so the lifted +162 and +165 are sent
        // again before +46. The chord is then really down on the remote computer, and this time
        // the physical releases do produce -165 and -162.
        QTest::newRow("win AltGr then a key with a code presses the chord again")
            << true
            << Evs{winCtlDown, winAltGrDown, {'p', Qt::Key_At, Ctl | Alt, "@", 0x2F, 0x56},
                   {'r', Qt::Key_At, Ctl | Alt, "@", 0x2F, 0x56}, {'p', Qt::Key_Delete, Ctl | Alt, {}, 0x153, 0x2E},
                   {'r', Qt::Key_Delete, Ctl | Alt, {}, 0x153, 0x2E}, winAltGrUp, winCtlUp}
            << QStringList{"+162", "+165", "-165", "-162", "t:@", "+162", "+165", "+46", "-46", "-165", "-162"};
        // The Alt here is the left one and the event has no text, so the modifiers stay down and T
        // goes as its code 84.
        QTest::newRow("win Control+Alt+T stays a chord of codes")
            << true
            << Evs{winCtlDown, winAltDown, {'p', Qt::Key_T, Ctl | Alt, {}, 0x14, 0x54},
                   {'r', Qt::Key_T, Ctl | Alt, {}, 0x14, 0x54}, winAltUp, winCtlUp}
            << QStringList{"+162", "+164", "+84", "-84", "-164", "-162"};
        // Shift is not lifted around text as Control and Alt are: -160 comes only with the real
        // release.
        QTest::newRow("win Shift+1 is !")
            << true
            << Evs{winShiftDown, {'p', Qt::Key_Exclam, Sh, "!", 0x02, 0x31},
                   {'r', Qt::Key_Exclam, Sh, "!", 0x02, 0x31}, winShiftUp}
            << QStringList{"+160", "t:!", "-160"};
        // The release comes as the digit 1, which does have the code 49, but the press was sent as
        // text and there is no code to release.
        QTest::newRow("win Shift released before the digit")
            << true
            << Evs{winShiftDown, {'p', Qt::Key_Exclam, Sh, "!", 0x02, 0x31}, winShiftUp,
                   {'r', Qt::Key_1, 0, "1", 0x02, 0x31}}
            << QStringList{"+160", "t:!", "-160"};
        // The press was 1 and the release says !, so the key value cannot pair them. The scan code
        // 0x02 is the same in both, and the code that went down, 49, is the one that goes up.
        QTest::newRow("win digit released under Shift")
            << true
            << Evs{{'p', Qt::Key_1, 0, "1", 0x02, 0x31}, winShiftDown, {'r', Qt::Key_Exclam, Sh, "!", 0x02, 0x31},
                   winShiftUp}
            << QStringList{"+49", "+160", "-49", "-160"};
        // Under Alt the character is not sent as text. The physical key's code 49 goes out
        // instead, so that the remote computer sees Alt, Shift and 1 as one shortcut.
        QTest::newRow("win Alt+Shift+1 is the chord of its codes")
            << true
            << Evs{winAltDown, {'p', Qt::Key_Shift, Alt | Sh, {}, 0x2A, 0x10},
                   {'p', Qt::Key_Exclam, Alt | Sh, "!", 0x02, 0x31}, {'r', Qt::Key_Exclam, Alt | Sh, "!", 0x02, 0x31},
                   {'r', Qt::Key_Shift, Alt, {}, 0x2A, 0x10}, winAltUp}
            << QStringList{"+164", "+160", "+49", "-49", "-160", "-164"};
        // The key's name changes from ! to 1 between press and release, yet -49 still follows.
        // Releases go out in the order they happen, so -160 comes before it.
        QTest::newRow("win Alt+Shift+1 with Shift released first")
            << true
            << Evs{winAltDown, {'p', Qt::Key_Shift, Alt | Sh, {}, 0x2A, 0x10},
                   {'p', Qt::Key_Exclam, Alt | Sh, "!", 0x02, 0x31}, {'r', Qt::Key_Shift, Alt, {}, 0x2A, 0x10},
                   {'r', Qt::Key_1, Alt, "1", 0x02, 0x31}, winAltUp}
            << QStringList{"+164", "+160", "+49", "-160", "-49", "-164"};
        QTest::newRow("win auto-repeat of a letter")
            << true
            << Evs{{'p', Qt::Key_A, 0, "a", 0x1E, 0x41}, {'R', Qt::Key_A, 0, "a", 0x1E, 0x41},
                   {'P', Qt::Key_A, 0, "a", 0x1E, 0x41}, {'R', Qt::Key_A, 0, "a", 0x1E, 0x41},
                   {'P', Qt::Key_A, 0, "a", 0x1E, 0x41}, {'r', Qt::Key_A, 0, "a", 0x1E, 0x41}}
            << QStringList{"+65", "+65", "+65", "-65"};
        // The second press would be text if it stood alone, as in the Shift+1 row. The key is
        // already down as 49, so it repeats that code, and a single -49 ends it.
        QTest::newRow("win held digit turned into ! by Shift keeps its code")
            << true
            << Evs{{'p', Qt::Key_1, 0, "1", 0x02, 0x31}, winShiftDown, {'p', Qt::Key_Exclam, Sh, "!", 0x02, 0x31},
                   {'r', Qt::Key_Exclam, Sh, "!", 0x02, 0x31}, winShiftUp}
            << QStringList{"+49", "+160", "+49", "-49", "-160"};
        // There is no matching press, so nothing is sent, although the event still counts as
        // handled.
        QTest::newRow("win release of a key pressed before the focus came")
            << true << Evs{{'r', Qt::Key_A, 0, "a", 0x1E, 0x41}} << QStringList{};

        // X11: AltGr is its own key (ISO_Level3_Shift, key code 108); the
        // characters come with the group switch and their own keysyms.
        const Ev x11AltGrDown{'p', Qt::Key_AltGr, 0, {}, 108, 0xfe03};
        // X11 events carry the modifiers as they were before the event, so the press above has
        // none and the release has the group switch.
        const Ev x11AltGrUp{'r', Qt::Key_AltGr, Grp, {}, 108, 0xfe03};
        const Ev x11ShiftDown{'p', Qt::Key_Shift, 0, {}, 50, 0xffe1};
        const Ev x11ShiftUp{'r', Qt::Key_Shift, Sh, {}, 50, 0xffe1};
        // Only one code has to be lifted here, 165, because AltGr comes without a Control on X11.
        QTest::newRow("x11 AltGr+v is @")
            << false
            << Evs{x11AltGrDown, {'p', Qt::Key_At, Grp, "@", 55, 0x40}, {'r', Qt::Key_At, Grp, "@", 55, 0x40},
                   x11AltGrUp}
            << QStringList{"+165", "-165", "t:@"};
        // The release arrives as Q, a key with a code, but the press from key code 24 was text, so
        // nothing follows.
        QTest::newRow("x11 AltGr+q with AltGr released first")
            << false
            << Evs{x11AltGrDown, {'p', Qt::Key_Backslash, Grp, "\\", 24, 0x5c}, x11AltGrUp,
                   {'r', Qt::Key_Q, 0, "q", 24, 0x71}}
            << QStringList{"+165", "-165", "t:\\"};
        QTest::newRow("x11 AltGr+1 is the tilde")
            << false
            << Evs{x11AltGrDown, {'p', Qt::Key_AsciiTilde, Grp, "~", 10, 0x7e},
                   {'r', Qt::Key_AsciiTilde, Grp, "~", 10, 0x7e}, x11AltGrUp}
            << QStringList{"+165", "-165", "t:~"};
        QTest::newRow("x11 Shift+1 is !")
            << false
            << Evs{x11ShiftDown, {'p', Qt::Key_Exclam, Sh, "!", 10, 0x21}, {'r', Qt::Key_Exclam, Sh, "!", 10, 0x21},
                   x11ShiftUp}
            << QStringList{"+160", "t:!", "-160"};
        // The key value and the keysym both differ between press and release; key code 10 is what
        // they share.
        QTest::newRow("x11 digit released under Shift")
            << false
            << Evs{{'p', Qt::Key_1, 0, "1", 10, 0x31}, x11ShiftDown, {'r', Qt::Key_Exclam, Sh, "!", 10, 0x21},
                   x11ShiftUp}
            << QStringList{"+49", "+160", "-49", "-160"};
        // Nothing in the event names the digit except key code 10, the one a plain 1 has in the
        // row above. Alt is released before Shift here, and the payloads keep that order.
        QTest::newRow("x11 Alt+Shift+1 is the chord of its codes")
            << false
            << Evs{{'p', Qt::Key_Alt, 0, {}, 64, 0xffe9}, {'p', Qt::Key_Shift, Alt, {}, 50, 0xffe1},
                   {'p', Qt::Key_Exclam, Alt | Sh, "!", 10, 0x21}, {'r', Qt::Key_Exclam, Alt | Sh, "!", 10, 0x21},
                   {'r', Qt::Key_Alt, Alt | Sh, {}, 64, 0xffe9}, {'r', Qt::Key_Shift, Sh, {}, 50, 0xffe1}}
            << QStringList{"+164", "+160", "+49", "-49", "-164", "-160"};
        // X11 also delivers the control character for Control+T as text. It must not be sent,
        // since the code 84 already says everything.
        QTest::newRow("x11 Control+Alt+t stays a chord of codes")
            << false
            << Evs{{'p', Qt::Key_Control, 0, {}, 37, 0xffe3}, {'p', Qt::Key_Alt, Ctl, {}, 64, 0xffe9},
                   {'p', Qt::Key_T, Ctl | Alt, "\x14", 28, 0x74}, {'r', Qt::Key_T, Ctl | Alt, "\x14", 28, 0x74},
                   {'r', Qt::Key_Alt, Ctl | Alt, {}, 64, 0xffe9}, {'r', Qt::Key_Control, Ctl, {}, 37, 0xffe3}}
            << QStringList{"+162", "+164", "+84", "-84", "-164", "-162"};
        // A key without a code repeats by sending its character again on each press. Neither kind
        // of release sends anything, so four events give two texts.
        QTest::newRow("x11 auto-repeat of š")
            << false
            << Evs{{'p', 0x160, 0, "š", 26, 0x1b9}, {'R', 0x160, 0, "š", 26, 0x1b9}, {'P', 0x160, 0, "š", 26, 0x1b9},
                   {'r', 0x160, 0, "š", 26, 0x1b9}}
            << QStringList{"t:š", "t:š"};
    }
    void keySequences()
    {
        QFETCH(bool, windows);
        QFETCH(Evs, events);
        QFETCH(QStringList, sent);
        QStringList out;
        // Each row gets its own KeyInput, so keys left held by one sequence cannot affect the
        // next.
        KeyInput input([&](const Json& m) { out << brief(m); }, {}, windows ? NativeKeys::windows : NativeKeys::xkb);
        for (const Ev& e : events) {
            const bool press = e.type == 'p' || e.type == 'P';
            QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, e.key, Qt::KeyboardModifiers(e.mods),
                            e.scan, e.nativeKey, 0, e.text, e.type == 'P' || e.type == 'R');
            // Every event in the tables must be reported as handled, including those that send
            // nothing.
            QVERIFY(input._onKey(event));
        }
        QCOMPARE(out, sent);
    }

    // After "release-all" nothing is held any more: the releases that follow
    // send nothing.
    void releaseAllForgetsTheHeldKeys()
    {
        Recorder r;
        r.input._onKey(press(Qt::Key_A, {}, "a", 38, 'a'));
        r.input._forgetHeld();
        r.input._onKey(release(Qt::Key_A, {}, "a", 38, 'a'));
        // Only the press is there: forgetting the keys sends nothing by itself, and the later
        // release finds no held key.
        QCOMPARE(r.sent.size(), 1);
    }

    // The system's back key is the page's (it leaves the session).
    void backKeyIsNotHandled()
    {
        Recorder r;
        QVERIFY(!r.input._onKey(press(Qt::Key_Back)));
        // The release has to be refused as well as the press, so that the page gets both halves.
        QVERIFY(!r.input._onKey(release(Qt::Key_Back)));
        QVERIFY(r.sent.isEmpty());
    }

    void controlCIsFourKeyMessagesAndNoText()
    {
        Recorder r;
        r.input._onKey(press(Qt::Key_Control, Qt::ControlModifier, {}, 37, 0xffe3));
        // With Control down the text is the control character \x03. Sending it next to the codes
        // would enter Control+C twice.
        r.input._onKey(press(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), 54, 'c'));
        r.input._onKey(release(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), 54, 'c'));
        r.input._onKey(release(Qt::Key_Control, {}, {}, 37, 0xffe3));
        QCOMPARE(r.sent.size(), 4);
        verifyLabelledPress(r.sent[0], 162);
        verifyLabelledPress(r.sent[1], 67);
        QCOMPARE(r.sent[2], key(67, false));
        QCOMPARE(r.sent[3], key(162, false));
    }

    void labels_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<QString>("label");
        // The keysym is that of the small letter, but the label names the key and is a capital.
        QTest::newRow("A") << int(Qt::Key_A) << 0x61u << "A";
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0xff0du << "Return";
        QTest::newRow("F5") << int(Qt::Key_F5) << 0xffc2u << "F5";
        QTest::newRow("left Shift") << int(Qt::Key_Shift) << 0xffe1u << "Shift Left";
        QTest::newRow("right Alt") << int(Qt::Key_Alt) << 0xffeau << "Alt Right";
        // AltGr gets the same label as the right Alt, just as it shares the code 165.
        QTest::newRow("AltGr") << int(Qt::Key_AltGr) << 0xfe03u << "Alt Right";
        QTest::newRow("Super_L") << int(Qt::Key_Super_L) << 0xffebu << "Meta Left";
    }
    void labels()
    {
        QFETCH(int, qtKey);
        QFETCH(quint32, keysym);
        QFETCH(QString, label);
        Recorder r;
        // The scan code is 0, so the side in a label like "Alt Right" can come only from the
        // keysym or the key itself.
        r.input._onKey(press(qtKey, {}, {}, 0, keysym));
        QCOMPARE(r.sent.size(), 1);
        // Matching up to the closing brace also proves that the label is the last member.
        QVERIFY2(r.sent[0].endsWith(QStringLiteral(",\"label\":\"%1\"}").arg(label)), qPrintable(r.sent[0]));
    }

    void rightControlReleasesItsOwnCode()
    {
        Recorder r;
        r.input._onKey(press(Qt::Key_Control, Qt::ControlModifier, {}, 105, 0xffe4));
        r.input._onKey(release(Qt::Key_Control, {}, {}, 105, 0xffe4));
        // value() gives an empty string for a missing entry, so too few payloads fail the check
        // instead of reading past the end of the list.
        verifyLabelledPress(r.sent.value(0), 163);
        QCOMPARE(r.sent.value(1), key(163, false));
    }

    // Keys without a code travel as the character the layout produced, on the
    // press only, and never as part of a Control or Alt chord.
    void textKeys_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");  // empty: nothing
        QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << "," << "{\"kind\":\"text\",\"text\":\",\"}";
        // The event does carry a comma, but typing it would turn a shortcut into text, so nothing
        // is sent. Shift is different: it only selects the character, as the Š row shows.
        QTest::newRow("comma with Control") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << "," << "";
        QTest::newRow("comma with Alt") << int(Qt::Key_Comma) << int(Qt::AltModifier) << "," << "";
        QTest::newRow("š") << 0x160 << 0 << "š" << "{\"kind\":\"text\",\"text\":\"š\"}";
        QTest::newRow("Š with Shift") << 0x160 << int(Qt::ShiftModifier) << "Š" << "{\"kind\":\"text\",\"text\":\"Š\"}";
        QTest::newRow("keypad 7") << int(Qt::Key_7) << int(Qt::KeypadModifier) << "7" << "{\"kind\":\"text\",\"text\":\"7\"}";
        // Text made of a control character is not something to type, so it is dropped even with no
        // modifier held.
        QTest::newRow("control character") << int(Qt::Key_unknown) << 0 << "\x1b" << "";
        QTest::newRow("no text (Num Lock)") << int(Qt::Key_NumLock) << 0 << "" << "";
    }
    void textKeys()
    {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        Recorder r;
        const auto mods = Qt::KeyboardModifiers(modifiers);
        QVERIFY(r.input._onKey(press(qtKey, mods, text)));
        QVERIFY(r.input._onKey(release(qtKey, mods, text)));
        // An empty expectation means no payload at all, not a list holding one empty string.
        QCOMPARE(r.sent, sent.isEmpty() ? QStringList() : QStringList{sent});
    }

    void numpadEnterIsEnter()
    {
        Recorder r;
        // The event has the text "\r" and the keypad flag, yet Enter has a code, so it must go as
        // 13 and not as text.
        r.input._onKey(press(Qt::Key_Enter, Qt::KeypadModifier, "\r"));
        r.input._onKey(release(Qt::Key_Enter, Qt::KeypadModifier, "\r"));
        verifyLabelledPress(r.sent.value(0), 13);
        QCOMPARE(r.sent.value(1), key(13, false));
    }

    void otherEventsAreHandledAndIgnored()
    {
        Recorder r;
        // Qt offers a key as ShortcutOverride before it delivers the KeyPress. A payload here
        // would send the same key twice.
        QKeyEvent shortcutOverride(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier);
        QVERIFY(r.input._onKey(shortcutOverride));
        QVERIFY(r.sent.isEmpty());
    }

    void shortcutTableAndMenu()
    {
        const QStringList ids{"win", "winr", "wind", "alttab", "taskmgr", "esc", "tab"};
        const QVariantList menu = shortcutMenuItems();
        // Checked before the loop, as a failed QCOMPARE leaves the test and so keeps the indexing
        // below within the list.
        QCOMPARE(menu.size(), ids.size());
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(menu[i].toMap().value("id").toString(), ids[i]);
        QCOMPARE(menu[1].toMap().value("label").toString(), QStringLiteral("Pokreni… (Win+R)"));
        QCOMPARE(menu[4].toMap().value("label").toString(), QStringLiteral("Task Manager (Ctrl+Shift+Esc)"));
        // The codes are listed in pressing order, modifier first: 91 is the left Windows key and
        // 68 is D.
        QCOMPARE(shortcuts()[2].keys, (std::vector<int>{91, 68}));
        QCOMPARE(shortcuts()[3].keys, (std::vector<int>{164, 9}));
    }

    void taskManagerPressesInOrderReleasesInReverseThenFocusesTheView()
    {
        Recorder r;
        r.input._onShortcut(QStringLiteral("taskmgr"));
        // Control, Shift and Escape go down in that order and come up as Escape, Shift, Control,
        // so the modifiers cover the whole stroke of the last key.
        QCOMPARE(r.sent, (QStringList{key(162, true), key(160, true), key(27, true), key(27, false),
                                      key(160, false), key(162, false)}));
        QCOMPARE(r.focusRequests, 1);
    }

    void unknownShortcutDoesNothing()
    {
        Recorder r;
        // An id that is not in the table must leave the focus alone as well as send nothing.
        r.input._onShortcut(QStringLiteral("ctrlaltdel"));
        QVERIFY(r.sent.isEmpty());
        QCOMPARE(r.focusRequests, 0);
    }

    void interpretSoftKeyboardCases()
    {
        const QString s = sentinelText();
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.at(0).unicode(), char16_t(0x200B));
        // The field holds just the sentinel when nothing was typed, which gives no result rather
        // than an empty one.
        QVERIFY(!interpretSoftKeyboard(s).has_value());
        QCOMPARE(interpretSoftKeyboard(QString()), (SoftKeyboardInput{true, {}}));
        // A missing sentinel means Backspace whatever else is in the field, so the x is not sent
        // as text.
        QCOMPARE(interpretSoftKeyboard(QStringLiteral("x")), (SoftKeyboardInput{true, {}}));
        QCOMPARE(interpretSoftKeyboard(s + "ab"), (SoftKeyboardInput{false, {"ab"}}));
        // Long text is cut into pieces of at most 32 UTF-16 units: 70 gives 32, 32 and 6, and
        // joined they must give the original back.
        const QString seventy = QString(70, QLatin1Char('q'));
        const auto pieces = interpretSoftKeyboard(s + seventy);
        QVERIFY(pieces);
        QCOMPARE(pieces->texts.size(), 3);
        QCOMPARE(pieces->texts[0].size(), 32);
        QCOMPARE(pieces->texts[1].size(), 32);
        QCOMPARE(pieces->texts[2].size(), 6);
        QCOMPARE(pieces->texts.join(QString()), seventy);
    }

    // 31 letters then an emoji: the pair stays whole in the second piece.
    void surrogatePairIsNeverCut()
    {
        // The emoji takes two UTF-16 units, numbers 32 and 33 of the text. A plain cut at 32 would
        // split it, so the first piece ends at 31 and the second holds the emoji and the b, 3
        // units.
        const QString text = QString(31, QLatin1Char('a')) + QString::fromUtf8("😀") + "b";
        const auto input = interpretSoftKeyboard(sentinelText() + text);
        QVERIFY(input);
        QCOMPARE(input->texts, (QStringList{QString(31, QLatin1Char('a')), QString::fromUtf8("😀") + "b"}));
    }

    void softKeyboardChanges()
    {
        const QString s = sentinelText();
        Recorder r;
        QVERIFY(r.input._onKbChanged(s + "ab"));
        QCOMPARE(r.sent, QStringList{"{\"kind\":\"text\",\"text\":\"ab\"}"});

        r.sent.clear();
        // The deletion is sent as a full stroke of Backspace, code 8 down and up, because the
        // hidden field gives no separate release.
        QVERIFY(r.input._onKbChanged(QString()));  // the sentinel was deleted
        QCOMPARE(r.sent, (QStringList{key(8, true), key(8, false)}));

        r.sent.clear();
        QVERIFY(!r.input._onKbChanged(s));  // the reset itself: nothing happened
        QVERIFY(r.sent.isEmpty());

        // The same 32, 32 and 6 split as above, now sent as three text messages in order.
        r.input._onKbChanged(s + QString(70, QLatin1Char('z')));
        QCOMPARE(r.sent.size(), 3);
        QCOMPARE(r.sent[2], QStringLiteral("{\"kind\":\"text\",\"text\":\"zzzzzz\"}"));

        r.sent.clear();
        r.input._submit();
        QCOMPARE(r.sent, (QStringList{key(13, true), key(13, false)}));
        // The same Recorder serves the whole test and only its payloads are cleared, so this
        // covers the typing, the Backspace and the submit together: none of them may ask for the
        // focus.
        QCOMPARE(r.focusRequests, 0);
    }

    void releaseAllPayload()
    {
        // The message has no member besides its kind; it names no keys.
        QCOMPARE(QString::fromStdString(wire::encode(keymsg::releaseAll())), QStringLiteral("{\"kind\":\"release-all\"}"));
    }
};

// No window is needed: the tests build the key events themselves and hand them straight to
// KeyInput, so a core application without the GUI is enough.
QTEST_GUILESS_MAIN(KeyboardTest)
#include "test_keyboard.moc"
