#pragma once
// Turns what the technician does with mouse, wheel, finger or stylus on the
// remote image into input messages for the remote computer. Plain C++: the
// remote screen view (a Qt Quick item) feeds it pointer events in its own
// logical coordinates, and the tests feed it synthetic ones on a ManualClock.
//
// Messages go out through `onInput` as {"kind", "x", "y"} (fractions of the
// remote screen, not rounded) or {"kind":"wheel", "delta"} (120 a notch,
// positive away from the user); the relay connection wraps them in an
// "input" message.
//
// Mouse path: hover and drag moves are throttled to one "move" per 16 ms,
// and a move to the remote point last sent is not sent again (Qt Quick
// repeats the hover of a resting mouse on every repaint); the secondary
// button is the remote's right button ("rdown", "rup") and every other
// button its left one ("down", "up"): in a chord the remote button goes down
// with the first button that maps to it and up after the last one, so the
// remote never sees its button released while one the technician holds still
// maps to it; wheel amounts below one wire unit are kept for the next; activity
// outside the image is dropped except while a button is held, when the
// point is clamped to the image edge. A cancelled press is released where
// the pointer was last seen.
//
// Touch path (fingers and pens): a tap clicks, a second tap within 380 ms and
// 48 px clicks again at the first tap's remote point (a double click), 450 ms
// still is a right click, a finger moving 10 px or more pans, drags or scrolls
// by the touch mode, and two fingers pinch-zoom the local view only.

#include "core/clock.h"
#include "session/touch_mode.h"
#include "relay/wire_json.h"

#include <QColor>
#include <QPointF>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Haptics;
class ScreenViewController;

class PointerInput {
public:
    static constexpr std::int64_t moveThrottleMs = 16;
    static constexpr std::int64_t doubleTapMs = 380;
    static constexpr double doubleTapDistance = 48;
    static constexpr int longPressMs = 450;
    static constexpr double touchSlop = 10;
    static constexpr double scrollStep = 30;  // finger pixels per wheel notch
    static constexpr int wheelNotch = 120;
    static constexpr int maxWheelDelta = 1200;
    static constexpr int secondaryButton = 2;  // button bit of the right button

    // Tap feedback colours: a tap, the second tap of a double tap, a long press.
    static QColor tapColor();
    static QColor doubleTapColor();
    static QColor longPressColor();

    explicit PointerInput(Clock& clock, Haptics& haptics);
    PointerInput(const PointerInput&) = delete;
    PointerInput& operator=(const PointerInput&) = delete;

    // Without a controller every event is ignored.
    void setController(ScreenViewController* controller) { _controller = controller; }
    ScreenViewController* controller() const { return _controller; }
    // Read at each event: a change mid-gesture takes effect at the next move.
    void setMode(TouchMode mode) { _mode = mode; }
    TouchMode mode() const { return _mode; }

    // One input message, "kind" first.
    std::function<void(const Json&)> onInput;
    // Tap feedback to draw at a view position.
    std::function<void(QPointF, QColor)> onFeedback;
    // A mouse press gives the view keyboard focus.
    std::function<void()> onFocusRequest;

    // ---- mouse path (mouse, trackpad, unknown devices) ----
    void _mouseMove(QPointF position);
    // `buttons`: button bits of the press (1 primary, 2 secondary, 4 middle),
    // normally the one button that went down.
    void _mouseDown(QPointF position, int buttons);
    // The release of the buttons in `buttons`.
    void _mouseUp(QPointF position, int buttons);
    // Releases every button still held, the last pressed first.
    void _mouseUp(QPointF position);
    // The press was cancelled (the grab was taken away): releases every
    // button held at the last position a mouse event reported.
    void _mouseCancel() { _mouseUp(_lastMousePosition); }
    // `dy`: vertical scroll amount, 100 a notch, positive toward the user.
    // The part that does not make a whole wire unit is kept for the next.
    void _signal(QPointF position, double dy);
    // round(-dy / 100 * 120), halves away from zero, within -1200..1200.
    static int wheelDelta(double dy);

    // ---- touch path (fingers, pens, erasers) ----
    void _down(int id, QPointF position);
    void _move(int id, QPointF position);
    void _end(int id, QPointF position, bool cancel = false);

    // Cancels the long-press timer (the view is going away).
    void dispose();

    // Observable state, for the view and the tests.
    bool mousePressed() const { return !_heldButtons.empty(); }
    bool pinching() const { return _pinching; }
    bool dragging() const { return _dragging; }
    double scrollRemainder() const { return _scrollRemainder; }
    double wheelRemainder() const { return _wheelRemainder; }
    int pointerCount() const { return int(_pointers.size()); }
    // The pointer that went down first, and its latest position (some down).
    int firstPointerId() const { return _pointers.front().first; }
    QPointF firstPointerPosition() const { return _pointers.front().second; }
    // The latest position of a pointer that is down.
    std::optional<QPointF> pointerPosition(int id) const;

private:
    void _send(const char* kind, QPointF normalized);
    void _sendWheel(int delta);
    bool _heldOn(bool secondary) const;
    void _throttledMove(QPointF position);
    void _scrollBy(double dy);
    void _tap(QPointF position);
    void _onLongPress();
    void _beginPinch();
    void _updatePinch();
    void _showRipple(QPointF position, QColor color);
    QPointF* _pointer(int id);
    QPointF _norm(QPointF position) const;
    bool _contains(QPointF position) const;

    Clock& _clock;
    Haptics& _haptics;
    ScreenViewController* _controller = nullptr;
    TouchMode _mode = TouchMode::pan;

    // Mouse.
    struct HeldButton {
        int buttons;
        bool secondary;  // sent as "rdown", released as "rup"
    };
    std::vector<HeldButton> _heldButtons;  // in the order they went down
    QPointF _lastMousePosition;
    std::optional<std::int64_t> _lastMoveAt;  // none: the epoch, long ago
    std::optional<QPointF> _lastSentPoint;    // remote point of the last message
    double _wheelRemainder = 0;               // wire units not sent yet
    int _wheelDirection = 0;                  // sign of the last wheel turn

    // Touch sequence.
    std::vector<std::pair<int, QPointF>> _pointers;  // in the order they went down
    std::optional<int> _primaryPointer;
    QPointF _touchStart;
    bool _moved = false;
    bool _longPressed = false;
    bool _pinching = false;
    bool _dragging = false;
    double _scrollRemainder = 0;
    Timer _longPressTimer;
    QPointF _pinchFocal;
    double _pinchDistance = 0;
    std::optional<std::int64_t> _lastTapAt;
    QPointF _lastTapPos;
    QPointF _lastTapNorm;
};
