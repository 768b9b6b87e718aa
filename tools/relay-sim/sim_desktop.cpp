// The simulated desktop's state and what input does to it: windows, menus,
// the pointer, typing and shortcuts. Painting is in sim_desktop_paint.cpp.
#include "sim_desktop.h"
#include "sim_desktop_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace relaysim {

using namespace desktop;

namespace {

constexpr qint64 kDoubleClickMs = 500;
constexpr int kWheelStep = 120;  // one notch

// Each modifier test accepts the left and right key codes, and for Shift, Ctrl and Alt also the
// generic one, so callers need not know which variant the console sent.
bool isShift(int vk) { return vk == 16 || vk == 160 || vk == 161; }
bool isCtrl(int vk) { return vk == 17 || vk == 162 || vk == 163; }
bool isAlt(int vk) { return vk == 18 || vk == 164 || vk == 165; }
bool isWin(int vk) { return vk == 91 || vk == 92; }

}  // namespace

// The frame is raised to at least 16x16, so a zero or negative size cannot get through. Positions
// are kept in a logical space 1080 units high, whatever the frame size.
SimDesktop::SimDesktop(QSize frameSize) : _frame(frameSize.expandedTo(QSize(16, 16)))
{
    const double w = logicalWidth();
    _pointer = QPointF(w / 2, 540);
    _icons = {
        {"Ovaj računar", Kind::explorer, "Ovaj računar", {}},
        {"Dokumenti", Kind::explorer, "Dokumenti", {}},
        {"Beleške.txt", Kind::notepad, "Beleške.txt — Beležnica", {}},
        {"Uputstvo.txt", Kind::reader, "Uputstvo.txt — Čitač", {}},
        {"Korpa", Kind::explorer, "Korpa", {}},
    };
    // Icons stand in one column with a pitch of 120 and a height of 104, leaving a gap of 16: the
    // tops are 24, 144, 264, 384 and 504.
    for (int i = 0; i < int(_icons.size()); ++i) _icons[size_t(i)].rect = QRectF(24, 24 + i * 120, 96, 104);

    // The vector order is the stacking order with the topmost window last, so the notepad starts
    // above the reader. The titles must match those used by the icons and the Start menu exactly,
    // because open() recognizes an existing window by its title and would otherwise add a second
    // one.
    _windows = {
        {Kind::reader, "Uputstvo.txt — Čitač", QRectF(w * 0.52, 90, 720, 560), true, false, 0},
        {Kind::notepad, "Beleške.txt — Beležnica", QRectF(w * 0.13, 160, 700, 520), true, false, 1},
    };
    _notepad = QStringLiteral("Dobar dan! Ovde možete da kucate.\n");
    const QStringList steps = {
        "Uključite računar i sačekajte da se pojavi radna površina.",
        "Proverite da li je mrežni kabl povezan (lampica treperi).",
        "Otvorite „Ovaj računar“ i proverite slobodan prostor na disku C:.",
        "Štampač mora biti uključen pre slanja dokumenta.",
        "Rezervnu kopiju pravite petkom posle 18 časova.",
        "Lozinku nikome ne šaljite porukom ni imejlom.",
        "Ažuriranja instalirajte na kraju radnog dana.",
        "Ako se program zaledi, sačuvajte šta možete i pozovite podršku.",
    };
    for (int i = 1; i <= 80; ++i) _readerLines << QStringLiteral("%1. %2").arg(i).arg(steps[(i - 1) % steps.size()]);
    _lastAction = QStringLiteral("spreman");
}

// ---- geometry -------------------------------------------------------------

QRectF SimDesktop::taskbarRect() const
{
    return QRectF(0, 1080 - kTaskbarH, logicalWidth(), kTaskbarH);
}

// The menu stands on the taskbar, with 44 per item and 8 of padding above and below. leftPress()
// turns a click into an item with the same numbers, so change both together.
QRectF SimDesktop::startMenuRect() const
{
    return QRectF(0, 1080 - kTaskbarH - 44.0 * kStartItems.size() - 16, 320, 44.0 * kStartItems.size() + 16);
}

// Each item takes 40, with 4 of padding above and below; leftPress() relies on these numbers too.
QRectF SimDesktop::contextMenuRect() const
{
    return QRectF(_contextAt, QSizeF(260, 40.0 * kContextItems.size() + 8));
}

QRectF SimDesktop::titleBar(const Window& w) const
{
    return QRectF(w.rect.topLeft(), QSizeF(w.rect.width(), kTitleH));
}

QRectF SimDesktop::closeButton(const Window& w) const
{
    return QRectF(w.rect.right() - 46, w.rect.top(), 46, kTitleH);
}

std::vector<QRectF> SimDesktop::taskButtons() const
{
    // One button per open window, in the order the windows were first opened
    // (raising a window does not move its button).
    std::vector<QRectF> r;
    // The result runs parallel to _windows, so closed windows get a rectangle as well and callers
    // must check open before using it. The slot counts the open windows with a smaller seq: with
    // seq 0 and 1 open, seq 1 sits at x = 280, and once seq 0 is closed it moves to x = 70.
    for (const Window& w : _windows) {
        int slot = 0;
        for (const Window& other : _windows)
            if (other.open && other.seq < w.seq) ++slot;
        r.emplace_back(70 + double(slot) * 210, 1080 - kTaskbarH + 4, 200, kTaskbarH - 8);
    }
    return r;
}

// The search runs from the back of the vector, so where windows overlap the topmost one wins.
// Gives -1 over the bare desktop.
int SimDesktop::windowAt(QPointF p) const
{
    for (int i = int(_windows.size()) - 1; i >= 0; --i) {
        const Window& w = _windows[size_t(i)];
        if (w.open && !w.minimized && w.rect.contains(p)) return i;
    }
    return -1;
}

// Finds the topmost visible notepad or Run window. A reader or explorer above it does not take the
// typing away.
int SimDesktop::topEditable() const
{
    for (int i = int(_windows.size()) - 1; i >= 0; --i) {
        const Window& w = _windows[size_t(i)];
        if (w.open && !w.minimized && (w.kind == Kind::notepad || w.kind == Kind::run)) return i;
    }
    return -1;
}

// Moves the window to the end of the vector, which puts it on top, and restores it if minimized.
// The indices of the windows above it shift down by one, so indices and references taken before
// the call must not be used afterwards. An index out of range is ignored.
void SimDesktop::raise(int index)
{
    if (index < 0 || index >= int(_windows.size())) return;
    // A copy, since erase() would leave a reference pointing at another window.
    Window w = _windows[size_t(index)];
    w.minimized = false;
    _windows.erase(_windows.begin() + index);
    _windows.push_back(w);
}

// Closed windows stay in the vector, so opening one again by its title brings it back at its old
// place and with its old taskbar order.
void SimDesktop::open(Kind kind, const QString& title)
{
    for (int i = 0; i < int(_windows.size()); ++i) {
        if (_windows[size_t(i)].title == title) {
            _windows[size_t(i)].open = true;
            raise(i);
            _lastAction = QStringLiteral("otvoren prozor „%1“").arg(title);
            return;
        }
    }
    // New windows are cascaded in six steps of 40: the third window gets an offset of 80 and opens
    // at (340, 200), and after six steps the positions repeat.
    const double offset = 40.0 * double(_windows.size() % 6);
    QRectF rect(260 + offset, 120 + offset, 680, 480);
    if (kind == Kind::run) rect = QRectF(40, 1080 - kTaskbarH - 240, 520, 200);
    // The vector never shrinks, since closing only clears open and raise() puts back what it takes
    // out. Its size before the push is therefore an unused seq.
    _windows.push_back({kind, title, rect, true, false, int(_windows.size())});
    _lastAction = QStringLiteral("otvoren prozor „%1“").arg(title);
}

// ---- input ----------------------------------------------------------------

bool SimDesktop::pointer(const QString& kind, double fx, double fy, qint64 nowMs)
{
    const QPointF p(std::clamp(fx, 0.0, 1.0) * logicalWidth(), std::clamp(fy, 0.0, 1.0) * 1080.0);
    const QPointF before = _pointer;
    _pointer = p;
    // The drag is applied before the kind is looked at, so an "up" at a new position still moves
    // the window there before the drag ends.
    if (_dragWindow >= 0 && _dragWindow < int(_windows.size()) && _leftDown)
        _windows[size_t(_dragWindow)].rect.moveTopLeft(p - _dragOffset);

    if (kind == QLatin1String("move")) {
        // A plain move leaves the scene as it is; only a dragged window makes it dirty.
        if (_dragWindow >= 0) _sceneDirty = true;
        return p != before || _dragWindow >= 0;
    }
    _sceneDirty = true;
    if (kind == QLatin1String("down")) {
        _leftDown = true;
        leftPress(p, nowMs);
    } else if (kind == QLatin1String("up")) {
        _leftDown = false;
        _dragWindow = -1;
    } else if (kind == QLatin1String("rdown")) {
        _rightDown = true;
        _startMenu = false;
        // The menu opens only over the bare desktop or its icons, not over a window or the
        // taskbar.
        _contextMenu = windowAt(p) < 0 && !taskbarRect().contains(p);
        _contextAt = p;
        _lastAction = _contextMenu ? QStringLiteral("desni klik: meni") : QStringLiteral("desni klik");
    } else if (kind == QLatin1String("rup")) {
        _rightDown = false;
    } else {
        return p != before;
    }
    return true;
}

// Hit testing goes from front to back: menus, taskbar, windows, then icons. A click that lands in
// one layer returns there, while a click beside an open menu closes it and goes on to what lies
// below.
void SimDesktop::leftPress(QPointF p, qint64 nowMs)
{
    // Open menus take the click first; any click closes them.
    if (_contextMenu) {
        _contextMenu = false;
        const QRectF m = contextMenuRect();
        if (m.contains(p)) {
            const int item = int((p.y() - m.top() - 4) / 40);
            // The bottom padding would give an index equal to the number of items, which the range
            // check rejects. For example, y = top + 50 gives (50 - 4) / 40, item 1.
            if (item >= 0 && item < kContextItems.size()) _lastAction = QStringLiteral("meni: %1").arg(kContextItems[item]);
            // Only a flag is raised here; no file is sent from this method.
            if (item == 2) _sendFileRequested = true;
            return;
        }
    }
    if (_startMenu) {
        _startMenu = false;
        const QRectF m = startMenuRect();
        if (m.contains(p)) {
            const int item = int((p.y() - m.top() - 8) / 44);
            switch (item) {
            case 0: open(Kind::notepad, "Beleške.txt — Beležnica"); break;
            case 1: open(Kind::reader, "Uputstvo.txt — Čitač"); break;
            case 2: open(Kind::explorer, "Ovaj računar"); break;
            case 3: open(Kind::taskManager, "Upravljač zadacima"); break;
            case 4: open(Kind::run, "Pokreni"); break;
            default: break;
            }
            return;
        }
    }
    if (taskbarRect().contains(p)) {
        if (p.x() < 60) {
            _startMenu = true;
            _lastAction = QStringLiteral("Start meni");
            return;
        }
        const auto buttons = taskButtons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            Window& w = _windows[i];
            if (!w.open || !buttons[i].contains(p)) continue;
            // Only the last entry counts as on top, and its button minimizes it. The other buttons
            // raise their window, which also restores a minimized one.
            const bool onTop = !w.minimized && i + 1 == _windows.size();
            if (onTop) {
                w.minimized = true;
            } else {
                raise(int(i));
            }
            return;
        }
        return;
    }
    const int wi = windowAt(p);
    if (wi >= 0) {
        raise(wi);
        // raise() has moved the window, so it is fetched again from the back; index wi may now
        // name another one.
        Window& w = _windows.back();
        // The close button lies inside the title bar, so it has to be tested first or a click on
        // it would start a drag.
        if (closeButton(w).contains(p)) {
            w.open = false;
            _lastAction = QStringLiteral("zatvoren prozor „%1“").arg(w.title);
        } else if (titleBar(w).contains(p)) {
            _dragWindow = int(_windows.size()) - 1;
            // Keeping the grip point stops the window from jumping to the pointer: pressed at
            // (300, 110) in a window at (260, 100), the offset is (40, 10), and a move to (500,
            // 310) puts the window at (460, 300).
            _dragOffset = p - w.rect.topLeft();
        }
        return;
    }
    int hit = -1;
    for (int i = 0; i < int(_icons.size()); ++i)
        if (_icons[size_t(i)].rect.contains(p)) hit = i;
    _selectedIcon = hit;
    if (hit >= 0) {
        const Icon& icon = _icons[size_t(hit)];
        // The second press must hit the same icon within 500 ms, the limit included. A press on
        // the empty desktop in between stores -1 and breaks the pair.
        if (hit == _lastClickIcon && nowMs - _lastClickMs <= kDoubleClickMs) {
            open(icon.opens, icon.windowTitle);
            // Pushes the last click far into the past, so a third quick press counts as a first
            // click and does not open the window again.
            _lastClickMs = -100000;
        } else {
            _lastAction = QStringLiteral("izabrana ikona „%1“").arg(icon.label);
            _lastClickMs = nowMs;
        }
    }
    _lastClickIcon = hit;
}

bool SimDesktop::wheel(int delta)
{
    _sceneDirty = true;
    // Lines scroll under the pointer's reader window, else the top reader.
    int target = windowAt(_pointer);
    if (target < 0 || _windows[size_t(target)].kind != Kind::reader) {
        target = -1;
        for (int i = int(_windows.size()) - 1; i >= 0 && target < 0; --i)
            if (_windows[size_t(i)].open && !_windows[size_t(i)].minimized && _windows[size_t(i)].kind == Kind::reader) target = i;
    }
    // Returns false only when no reader is visible; a reader already at its end still counts as
    // handled.
    if (target < 0) return false;
    // One notch of 120 gives -3 lines. Multiplying first keeps part of small deltas, and where the
    // division still yields 0, as for 30 (-90 / 120), the next line moves one line in the
    // direction of the wheel.
    const int lines = -delta * 3 / kWheelStep;  // away from the user scrolls up
    const int next = std::clamp(_readerScroll + (lines == 0 ? (delta > 0 ? -1 : 1) : lines), 0, int(_readerLines.size()) - 1);
    _lastAction = QStringLiteral("točkić %1").arg(delta);
    if (next == _readerScroll) return true;
    _readerScroll = next;
    return true;
}

// Returns true when the key is used up and must not be typed. key() has already put vk among the
// held keys, and the modifiers are read from there.
bool SimDesktop::shortcut(int vk)
{
    const bool ctrl = std::any_of(_heldKeys.begin(), _heldKeys.end(), isCtrl);
    const bool shift = std::any_of(_heldKeys.begin(), _heldKeys.end(), isShift);
    const bool alt = std::any_of(_heldKeys.begin(), _heldKeys.end(), isAlt);
    const bool win = std::any_of(_heldKeys.begin(), _heldKeys.end(), isWin);
    if (win && vk == 'D') {
        for (Window& w : _windows) w.minimized = true;
        _lastAction = QStringLiteral("Win+D: radna površina");
        return true;
    }
    if (win && vk == 'R') {
        open(Kind::run, "Pokreni");
        return true;
    }
    if (alt && vk == 9) {
        // The first open window in the vector is the lowest one, so repeated presses go through
        // them all: A, B, C becomes B, C, A, then C, A, B. The loop must stop after raise(), which
        // reorders the vector.
        for (int i = 0; i < int(_windows.size()); ++i)
            if (_windows[size_t(i)].open) {
                raise(i);
                break;
            }
        _lastAction = QStringLiteral("Alt+Tab");
        return true;
    }
    // Must come before the plain Esc test, which would otherwise take this combination.
    if (ctrl && shift && vk == 27) {
        open(Kind::taskManager, "Upravljač zadacima");
        return true;
    }
    if (vk == 27) {
        _startMenu = _contextMenu = false;
        _lastAction = QStringLiteral("Esc");
        return true;
    }
    return ctrl || alt || win;  // other combinations type nothing
}

bool SimDesktop::key(int vk, bool down)
{
    _sceneDirty = true;
    if (!down) {
        const bool wasHeld = _heldKeys.erase(vk) > 0;
        // Win opens or closes the Start menu on release, and only if no other key went down while
        // it was held; after Win+D the release does nothing here.
        if (isWin(vk) && _winAlone) {
            _startMenu = !_startMenu;
            _lastAction = QStringLiteral("Start meni (Win)");
        }
        if (isWin(vk)) _winAlone = false;
        return wasHeld || isWin(vk);
    }
    const bool repeat = _heldKeys.count(vk) > 0;
    _heldKeys.insert(vk);
    if (isWin(vk)) {
        // Auto-repeat of a held Win key clears the mark, so it cannot restore it after a
        // combination.
        _winAlone = !repeat;
        return true;
    }
    _winAlone = false;
    if (isShift(vk) || isCtrl(vk) || isAlt(vk)) return !repeat;
    if (vk == 20) {
        _capsLock = !_capsLock;
        return true;
    }
    // Shortcuts are tried before typing so that Ctrl+C, for example, does not write a "c".
    if (shortcut(vk)) return true;

    const int e = topEditable();
    QString* target = e < 0 ? nullptr : (_windows[size_t(e)].kind == Kind::run ? &_runText : &_notepad);
    // Shift and Caps Lock cancel each other out: either alone gives capitals, both together small
    // letters. Digits are not affected.
    const bool upper = std::any_of(_heldKeys.begin(), _heldKeys.end(), isShift) != _capsLock;
    QString typed;
    if (vk >= 'A' && vk <= 'Z') typed = QChar(upper ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9') typed = QChar(vk);
    else if (vk == 32) typed = QStringLiteral(" ");
    else if (vk == 9) typed = QStringLiteral("    ");
    if (!typed.isEmpty()) {
        typeInto(typed);
        return true;
    }
    if (vk == 8 && target) {
        if (!target->isEmpty()) target->chop(1);
        _lastAction = QStringLiteral("Backspace");
        return true;
    }
    // Enter runs and closes the Run window but adds a line break in the notepad. Without an
    // editable window, Enter and Backspace are only reported by name below.
    if (vk == 13 && target) {
        if (target == &_runText) {
            _lastAction = QStringLiteral("pokrenuto: %1").arg(_runText);
            _runText.clear();
            _windows[size_t(e)].open = false;
        } else {
            target->append(QLatin1Char('\n'));
        }
        return true;
    }
    _lastAction = QStringLiteral("taster %1").arg(keyName(vk));
    return true;
}

// Text typed with no editable window on screen is not stored; it shows up only in the last action.
void SimDesktop::typeInto(const QString& typed)
{
    const int e = topEditable();
    if (e < 0) {
        _lastAction = QStringLiteral("otkucano van prozora: %1").arg(typed);
        return;
    }
    if (_windows[size_t(e)].kind == Kind::run) _runText += typed;
    else _notepad += typed;
    _lastAction = QStringLiteral("otkucano: %1").arg(typed);
}

bool SimDesktop::text(const QString& typed)
{
    _sceneDirty = true;
    QString clean;
    // Control characters other than the line feed are dropped, so "a\tb" arrives as "ab" and CR LF
    // as a single LF. Text with nothing left returns false.
    for (QChar ch : typed)
        if (ch.unicode() >= 32 || ch == QLatin1Char('\n')) clean += ch;
    if (clean.isEmpty()) return false;
    typeInto(clean);
    return true;
}

bool SimDesktop::releaseAll()
{
    _sceneDirty = true;
    QStringList released;
    // The names are collected before the state is cleared, since the last action reports what had
    // been held.
    for (int vk : _heldKeys) released << keyName(vk);
    if (_leftDown) released << QStringLiteral("levi taster");
    if (_rightDown) released << QStringLiteral("desni taster");
    _heldKeys.clear();
    _leftDown = _rightDown = false;
    _dragWindow = -1;
    _winAlone = false;
    _lastAction = released.isEmpty() ? QStringLiteral("otpusti sve: ništa nije bilo pritisnuto")
                                     : QStringLiteral("otpusti sve: %1").arg(released.join(QStringLiteral(", ")));
    return true;
}

QString SimDesktop::keyName(int vk) const
{
    if (isShift(vk)) return QStringLiteral("Shift");
    if (isCtrl(vk)) return QStringLiteral("Ctrl");
    if (isAlt(vk)) return QStringLiteral("Alt");
    if (isWin(vk)) return QStringLiteral("Win");
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return QString(QChar(vk));
    // Codes 112 to 123 become F1 to F12: 112 - 111 = 1.
    if (vk >= 112 && vk <= 123) return QStringLiteral("F%1").arg(vk - 111);
    switch (vk) {
    case 8: return QStringLiteral("Backspace");
    case 9: return QStringLiteral("Tab");
    case 13: return QStringLiteral("Enter");
    case 20: return QStringLiteral("Caps Lock");
    case 27: return QStringLiteral("Esc");
    case 32: return QStringLiteral("Razmak");
    case 33: return QStringLiteral("Page Up");
    case 34: return QStringLiteral("Page Down");
    case 35: return QStringLiteral("End");
    case 36: return QStringLiteral("Home");
    case 37: return QStringLiteral("←");
    case 38: return QStringLiteral("↑");
    case 39: return QStringLiteral("→");
    case 40: return QStringLiteral("↓");
    case 44: return QStringLiteral("Print Screen");
    case 45: return QStringLiteral("Insert");
    case 46: return QStringLiteral("Delete");
    case 93: return QStringLiteral("Meni");
    default: return QStringLiteral("VK %1").arg(vk);
    }
}

QString SimDesktop::statusLine() const
{
    QStringList held;
    for (int vk : _heldKeys) held << keyName(vk);
    if (_leftDown) held << QStringLiteral("levi taster");
    if (_rightDown) held << QStringLiteral("desni taster");
    // Both values go into one arg() call, which fills the places in a single pass; chained calls
    // would also replace a "%1" or "%2" that the user had typed into the last action.
    return QStringLiteral("Pritisnuto: %1   ·   Poslednje: %2")
        .arg(held.isEmpty() ? QStringLiteral("ništa") : held.join(QStringLiteral(" + ")), _lastAction);
}

QString SimDesktop::selectedIcon() const
{
    return _selectedIcon >= 0 ? _icons[size_t(_selectedIcon)].label : QString();
}

// Titles come in stacking order, the topmost window last; minimized windows are left out although
// they still have a taskbar button.
QStringList SimDesktop::openWindows() const
{
    QStringList titles;
    for (const Window& w : _windows)
        if (w.open && !w.minimized) titles << w.title;
    return titles;
}

}  // namespace relaysim
