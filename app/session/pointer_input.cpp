#include "session/pointer_input.h"

#include "platform/haptics.h"
#include "session/screen_view_controller.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

QColor PointerInput::tapColor() { return QColor(0x7d, 0xd3, 0xfc); }        // light blue
QColor PointerInput::doubleTapColor() { return QColor(0xfb, 0xbf, 0x24); }  // amber
QColor PointerInput::longPressColor() { return QColor(0xf4, 0x72, 0xb6); }  // pink

PointerInput::PointerInput(Clock& clock, Haptics& haptics)
    : _clock(clock), _haptics(haptics), _longPressTimer(clock)
{
}

// ---- helpers ----

QPointF PointerInput::_norm(QPointF position) const { return _controller->toNormalized(position); }
bool PointerInput::_contains(QPointF position) const { return _controller->imageContains(position); }

void PointerInput::_send(const char* kind, QPointF normalized)
{
    if (!onInput)
        return;
    _lastSentPoint = normalized;
    Json message = Json::object();
    message["kind"] = kind;
    message["x"] = normalized.x();
    message["y"] = normalized.y();
    onInput(message);
}

void PointerInput::_sendWheel(int delta)
{
    if (!onInput)
        return;
    Json message = Json::object();
    message["kind"] = "wheel";
    message["delta"] = delta;
    onInput(message);
}

void PointerInput::_showRipple(QPointF position, QColor color)
{
    if (onFeedback)
        onFeedback(position, color);
}

std::optional<QPointF> PointerInput::pointerPosition(int id) const
{
    for (const auto& [pid, pos] : _pointers)
        if (pid == id)
            return pos;
    return std::nullopt;
}

QPointF* PointerInput::_pointer(int id)
{
    for (auto& [pid, pos] : _pointers)
        if (pid == id)
            return &pos;
    return nullptr;
}

void PointerInput::dispose() { _longPressTimer.stop(); }

// ---- mouse path ----

void PointerInput::_mouseMove(QPointF position)
{
    _lastMousePosition = position;
    if (!_controller)
        return;
    const std::int64_t now = _clock.monotonicMs();
    if (_lastMoveAt && now - *_lastMoveAt < moveThrottleMs)
        return;
    if (_heldButtons.empty() && !_contains(position))
        return;
    const QPointF n = _norm(position);
    if (_lastSentPoint == n)
        return;  // the pointer rests: the remote one is already there
    _lastMoveAt = now;
    _send("move", n);
}

void PointerInput::_mouseDown(QPointF position, int buttons)
{
    _lastMousePosition = position;
    if (onFocusRequest)
        onFocusRequest();
    if (!_controller || buttons == 0)
        return;
    // The first button must go down on the image; one joining a chord is
    // part of a press already under way (clamped to the image like a drag).
    if (_heldButtons.empty() && !_contains(position))
        return;
    for (const HeldButton& held : _heldButtons)
        if (held.buttons & buttons)
            return;  // already down
    const bool secondary = buttons & secondaryButton;
    // The remote computer has two buttons: the secondary one, and the left
    // one that every other button maps to. Only the first button held that
    // maps to a remote button presses it.
    const bool remoteDown = _heldOn(secondary);
    _heldButtons.push_back({buttons, secondary});
    if (!remoteDown)
        _send(secondary ? "rdown" : "down", _norm(position));
}

bool PointerInput::_heldOn(bool secondary) const
{
    for (const HeldButton& held : _heldButtons)
        if (held.secondary == secondary)
            return true;
    return false;
}

void PointerInput::_mouseUp(QPointF position, int buttons)
{
    _lastMousePosition = position;
    if (!_controller)
        return;
    for (auto it = _heldButtons.begin(); it != _heldButtons.end(); ++it) {
        if (it->buttons & buttons) {
            const bool secondary = it->secondary;
            _heldButtons.erase(it);
            // The remote button goes up after the last button held that maps to it.
            if (!_heldOn(secondary))
                _send(secondary ? "rup" : "up", _norm(position));
            return;
        }
    }
}

void PointerInput::_mouseUp(QPointF position)
{
    _lastMousePosition = position;
    if (!_controller)
        return;
    while (!_heldButtons.empty()) {
        const bool secondary = _heldButtons.back().secondary;
        _heldButtons.pop_back();
        if (!_heldOn(secondary))
            _send(secondary ? "rup" : "up", _norm(position));
    }
}

int PointerInput::wheelDelta(double dy)
{
    const double raw = std::round(-dy / 100 * wheelNotch);  // std::round: halves away from zero
    return int(std::clamp(raw, double(-maxWheelDelta), double(maxWheelDelta)));
}

void PointerInput::_signal(QPointF position, double dy)
{
    if (!_controller || !_contains(position))
        return;
    // What does not make a whole wire unit waits for the next event (a
    // touchpad scrolled slowly reports a fraction at a time); a turn the
    // other way starts afresh. The clamp cuts a fast turn, it is not carried.
    const double raw = -dy / 100 * wheelNotch;
    const int direction = raw > 0 ? 1 : raw < 0 ? -1 : 0;
    if (direction != 0 && direction != _wheelDirection) {
        _wheelRemainder = 0;
        _wheelDirection = direction;
    }
    _wheelRemainder += raw;
    const double whole = std::round(_wheelRemainder);  // halves away from zero
    if (whole == 0)
        return;
    _wheelRemainder -= whole;
    _sendWheel(int(std::clamp(whole, double(-maxWheelDelta), double(maxWheelDelta))));
}

// ---- touch path ----

void PointerInput::_down(int id, QPointF position)
{
    if (QPointF* known = _pointer(id))
        *known = position;  // a repeated down of a pointer already held
    else
        _pointers.emplace_back(id, position);
    if (!_controller)
        return;
    if (_pointers.size() == 1) {
        _pinching = false;
        _primaryPointer = id;
        _touchStart = position;
        _moved = false;
        _longPressed = false;
        _dragging = false;
        _scrollRemainder = 0;
        _longPressTimer.start(Millis(longPressMs), [this] { _onLongPress(); });
    } else if (_pointers.size() == 2) {
        _beginPinch();
    }
    // A third or later finger is only recorded.
}

void PointerInput::_move(int id, QPointF position)
{
    QPointF* known = _pointer(id);
    if (!known)
        return;
    const QPointF delta = position - *known;
    *known = position;
    if (!_controller)
        return;
    if (_pointers.size() > 1) {
        _updatePinch();
        return;
    }
    if (_pinching || _primaryPointer != id)
        return;

    if (_moved) {
        switch (_mode) {
        case TouchMode::pan: _controller->panBy(delta); break;
        case TouchMode::drag: _throttledMove(position); break;
        case TouchMode::scroll: _scrollBy(delta.y()); break;
        }
        return;
    }
    if (QLineF(_touchStart, position).length() < touchSlop)
        return;  // below the slop nothing is sent
    _moved = true;
    _longPressTimer.stop();
    switch (_mode) {
    case TouchMode::pan: _controller->panBy(position - _touchStart); break;
    case TouchMode::drag:
        _send("down", _norm(_touchStart));
        _dragging = true;
        _send("move", _norm(position));  // at once, outside the throttle
        break;
    case TouchMode::scroll:
        _send("move", _norm(_touchStart));  // the remote pointer over what is to scroll
        _scrollBy(position.y() - _touchStart.y());
        break;
    }
}

void PointerInput::_throttledMove(QPointF position)
{
    const std::int64_t now = _clock.monotonicMs();
    if (_lastMoveAt && now - *_lastMoveAt < moveThrottleMs)
        return;
    const QPointF n = _norm(position);
    if (_lastSentPoint == n)
        return;
    _lastMoveAt = now;
    _send("move", n);
}

void PointerInput::_scrollBy(double dy)
{
    _scrollRemainder += dy;
    const double steps = std::trunc(_scrollRemainder / scrollStep);
    if (steps != 0) {
        _sendWheel(int(steps) * wheelNotch);
        _scrollRemainder -= steps * scrollStep;
    }
}

void PointerInput::_end(int id, QPointF position, bool cancel)
{
    auto it = std::find_if(_pointers.begin(), _pointers.end(), [id](const auto& p) { return p.first == id; });
    if (it == _pointers.end())
        return;
    const bool wasPrimary = _primaryPointer == id;
    _pointers.erase(it);
    _longPressTimer.stop();
    if (!_controller)
        return;
    if (_pointers.size() > 1) {
        _beginPinch();
        return;
    }
    if (_pointers.size() == 1)
        return;  // still pinching: the last finger is inert until it lifts

    if (_dragging)
        _send("up", _norm(position));
    else if (!_pinching && wasPrimary && !cancel && !_moved && !_longPressed)
        _tap(position);
    _primaryPointer.reset();
    _pinching = false;
    _dragging = false;
    _moved = false;
}

void PointerInput::_tap(QPointF position)
{
    if (!_contains(position))
        return;  // the remembered last tap stays
    const std::int64_t now = _clock.monotonicMs();
    if (_lastTapAt && now - *_lastTapAt <= doubleTapMs
        && QLineF(_lastTapPos, position).length() <= doubleTapDistance) {
        // Second click at the first tap's remote point: a double click there.
        _send("down", _lastTapNorm);
        _send("up", _lastTapNorm);
        _lastTapAt.reset();
        _showRipple(_lastTapPos, doubleTapColor());
        return;
    }
    const QPointF n = _norm(position);
    _send("down", n);
    _send("up", n);
    _lastTapAt = now;
    _lastTapPos = position;
    _lastTapNorm = n;
    _showRipple(position, tapColor());
}

void PointerInput::_onLongPress()
{
    if (!_controller || _pointers.size() != 1 || _moved || _pinching || !_primaryPointer)
        return;
    const QPointF* p = _pointer(*_primaryPointer);
    if (!p || !_contains(*p))
        return;
    const QPointF at = *p;
    _longPressed = true;
    const QPointF n = _norm(at);
    _send("rdown", n);
    _send("rup", n);
    _showRipple(at, longPressColor());
    _haptics.mediumImpact();
}

void PointerInput::_beginPinch()
{
    _longPressTimer.stop();
    if (_dragging) {
        _send("up", _norm(_touchStart));  // where the drag began
        _dragging = false;
    }
    _pinching = true;
    const QPointF a = _pointers[0].second;
    const QPointF b = _pointers[1].second;
    _pinchFocal = (a + b) / 2;
    _pinchDistance = QLineF(a, b).length();
}

void PointerInput::_updatePinch()
{
    const QPointF a = _pointers[0].second;
    const QPointF b = _pointers[1].second;
    const QPointF mid = (a + b) / 2;
    const double dist = QLineF(a, b).length();
    _controller->panBy(mid - _pinchFocal);
    if (_pinchDistance > 0 && dist > 0)
        _controller->zoomAt(mid, _controller->scale() * dist / _pinchDistance);
    _pinchFocal = mid;
    _pinchDistance = dist;
}
