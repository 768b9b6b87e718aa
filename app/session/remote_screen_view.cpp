#include "session/remote_screen_view.h"

#include "core/clock.h"
#include "platform/haptics.h"
#include "session/key_handler.h"
#include "session/pointer_input.h"
#include "session/ripple_item.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>

namespace {

// Pens and erasers take the touch path like fingers.
bool isTouchLike(const QPointerEvent* event)
{
    const auto* device = event->pointingDevice();
    if (!device)
        return false;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush: return true;
    default: return false;
    }
}

// Identifier of a stylus on the touch path (mouse events carry no point id
// that could collide with a finger's, but keep it apart all the same).
constexpr int stylusPointerId = -1000;

}  // namespace

RemoteScreenView::RemoteScreenView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(false);
    setClip(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setCursor(Qt::CrossCursor);

    _ripple = new RippleItem(this);
    _makeInput(Clock::system(), Haptics::system());
    connect(&_decoder, &FrameDecoder::decoded, this, &RemoteScreenView::_onDecoded);
    // Created from C++ straight into a scene, no scene change follows.
    QMetaObject::invokeMethod(this, &RemoteScreenView::_takeFocusOnce, Qt::QueuedConnection);
}

RemoteScreenView::~RemoteScreenView()
{
    _input->dispose();
    _ripple->stop();
}

void RemoteScreenView::_makeInput(Clock& clock, Haptics& haptics)
{
    if (_input)
        _input->dispose();
    _input = std::make_unique<PointerInput>(clock, haptics);
    _input->setController(_controller);
    _input->setMode(_mode);
    _input->onInput = [this](const Json& m) { _send(m); };
    _input->onFeedback = [this](QPointF at, QColor color) { _ripple->_showRipple(at, color); };
    _input->onFocusRequest = [this] { forceActiveFocus(Qt::MouseFocusReason); };
}

void RemoteScreenView::useClock(Clock& clock, Haptics& haptics)
{
    _makeInput(clock, haptics);
    _ripple->useClock(clock);
}

void RemoteScreenView::setInputSink(std::function<void(const Json&)> sink) { _sink = std::move(sink); }

void RemoteScreenView::_send(const Json& message)
{
    if (_sink)
        _sink(message);
    else if (_relay)
        _relay->sendInput(message);
}

// ---- properties ----

void RemoteScreenView::setController(ScreenViewController* controller)
{
    if (_controller == controller)
        return;
    disconnect(_controllerConnection);
    _controller = controller;
    _input->setController(controller);
    if (controller)
        _controllerConnection = connect(controller, &ScreenViewController::changed, this,
                                        &RemoteScreenView::_onControllerChanged);
    _layout();
    update();
    emit controllerChanged();
}

void RemoteScreenView::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    disconnect(_framesConnection);
    _relay = relay;
    if (relay)
        _framesConnection = connect(relay, &RelayClient::frames, this, &RemoteScreenView::showFrame);
    emit relayChanged();
}

void RemoteScreenView::setImageSize(const QSizeF& size)
{
    if (_imageSize == size)
        return;
    _imageSize = size;
    _layout();
    update();
    _refreshPicture();
    emit imageSizeChanged();
}

void RemoteScreenView::setMode(TouchMode mode)
{
    if (_mode == mode)
        return;
    _mode = mode;
    _input->setMode(mode);
    emit modeChanged();
}

void RemoteScreenView::setPointerEnabled(bool enabled)
{
    if (_pointerEnabled == enabled)
        return;
    _pointerEnabled = enabled;
    emit pointerEnabledChanged();
}

void RemoteScreenView::setKeyHandler(QObject* handler)
{
    if (_keyHandlerObject == handler)
        return;
    _keyHandlerObject = handler;
    _keyHandler = qobject_cast<KeyHandler*>(handler);
    if (handler && !_keyHandler)
        qWarning("RemoteScreenView: keyHandler does not implement KeyHandler");
    emit keyHandlerChanged();
}

// ---- frames ----

void RemoteScreenView::showFrame(const QByteArray& jpeg)
{
    _lastFrame = jpeg;
    _decoder.submit(jpeg, _targetDevicePixels());
}

QSizeF RemoteScreenView::_targetDevicePixels() const
{
    if (!_controller)
        return {};
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return _controller->imageRect().size() * _controller->scale() * dpr;
}

bool RemoteScreenView::_pictureOutOfDate() const
{
    if (_lastFrame.isEmpty() || _picture.isNull() || _frameSize.isEmpty())
        return false;
    const QSizeF target = _targetDevicePixels();
    // Zoomed in past what the scaled-down picture holds. A picture larger
    // than needed is only drawn smaller.
    return jpegScaleDenominator(_frameSize, target) < _pictureDenominator;
}

void RemoteScreenView::_refreshPicture()
{
    // Frames may not come often (a still screen): decode the last one again
    // for the new size. The decoder coalesces a burst of such requests.
    if (_pictureOutOfDate() && !_decoder.busy())
        _decoder.submit(_lastFrame, _targetDevicePixels());
}

void RemoteScreenView::_onDecoded(const QImage& picture, QSize frameSize, int denominator)
{
    const bool first = _picture.isNull();
    _picture = picture;
    _frameSize = frameSize;
    _pictureDenominator = denominator;
    _pictureDirty = true;
    update();
    emit pictureReady();
    if (first)
        emit hasPictureChanged();
    _refreshPicture();  // the zoom or the size may have changed meanwhile
}

void RemoteScreenView::_onControllerChanged()
{
    update();  // only the transform changes
    _refreshPicture();
}

// ---- layout and drawing ----

void RemoteScreenView::_layout()
{
    if (!_controller)
        return;
    const QSizeF view = size();
    _controller->setLayout(view, _containRect(view, imageAspect(_imageSize)));
}

void RemoteScreenView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        _layout();
        update();
        _refreshPicture();
    }
}

QSGNode* RemoteScreenView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (_picture.isNull() || !_controller || !window()) {
        delete old;
        return nullptr;
    }
    // Each new frame's layout: the controller learns the current sizes.
    _layout();

    auto* transform = static_cast<QSGTransformNode*>(old);
    QSGImageNode* image = nullptr;
    if (!transform) {
        transform = new QSGTransformNode;
        image = window()->createImageNode();
        image->setOwnsTexture(true);
        image->setFiltering(QSGTexture::Linear);
        transform->appendChildNode(image);
        _pictureDirty = true;
    } else {
        image = static_cast<QSGImageNode*>(transform->firstChild());
    }

    if (_pictureDirty) {
        _pictureDirty = false;
        QSGTexture* texture = window()->createTextureFromImage(_picture);
        image->setTexture(texture);  // the node deletes the previous one
        image->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        ++_shown;
        // The sync may run on the render thread (the UI thread waits for it).
        QMetaObject::invokeMethod(this, &RemoteScreenView::pictureShown, Qt::QueuedConnection);
    }
    image->setRect(_controller->imageRect());

    // v = c + offset + scale * (l - c)
    const QPointF c = _controller->_center();
    const double s = _controller->scale();
    QMatrix4x4 m;
    m.translate(float(c.x() + _controller->offset().x()), float(c.y() + _controller->offset().y()));
    m.scale(float(s), float(s));
    m.translate(float(-c.x()), float(-c.y()));
    transform->setMatrix(m);
    return transform;
}

// ---- focus ----

void RemoteScreenView::_takeFocusOnce()
{
    if (_focusTaken || !window() || !isVisible())
        return;
    _focusTaken = true;
    forceActiveFocus(Qt::OtherFocusReason);
}

void RemoteScreenView::componentComplete()
{
    QQuickItem::componentComplete();
    _takeFocusOnce();
}

void RemoteScreenView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    switch (change) {
    case ItemSceneChange:
    case ItemVisibleHasChanged: _takeFocusOnce(); break;
    case ItemActiveFocusHasChanged:
        if (!value.boolValue)
            emit focusLost();
        break;
    default: break;
    }
}

// ---- keys ----

bool RemoteScreenView::_passKey(QKeyEvent* event)
{
    const bool handled = _keyHandler && _keyHandler->handleKey(event);
    event->setAccepted(handled);
    return handled;
}

bool RemoteScreenView::event(QEvent* event)
{
    // Claim every key before the window's shortcuts see it, so that what the
    // technician types reaches the remote computer.
    if (event->type() == QEvent::ShortcutOverride && _keyHandler) {
        event->accept();
        return true;
    }
    return QQuickItem::event(event);
}

void RemoteScreenView::keyPressEvent(QKeyEvent* event)
{
    // A key handed on by the page (Keys.forwardTo) while the focus was
    // elsewhere: the view takes the focus, so the release comes here too,
    // unless a text field (the soft-keyboard field) holds it.
    if (!hasActiveFocus() && window()) {
        const QQuickItem* focused = window()->activeFocusItem();
        if (!focused || !(focused->flags() & ItemAcceptsInputMethod))
            forceActiveFocus(Qt::OtherFocusReason);
    }
    _passKey(event);
}
void RemoteScreenView::keyReleaseEvent(QKeyEvent* event) { _passKey(event); }

// ---- pointer events ----

void RemoteScreenView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (isTouchLike(event)) {
        _mouseOnTouchPath = true;
        forceActiveFocus(Qt::MouseFocusReason);
        if (_pointerEnabled)
            _input->_down(stylusPointerId, event->position());
        return;
    }
    if (!_pointerEnabled) {
        forceActiveFocus(Qt::MouseFocusReason);
        return;
    }
    // Each button of a chord arrives as its own press.
    _input->_mouseDown(event->position(), int(event->button()));
}

void RemoteScreenView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (_mouseOnTouchPath)
        _input->_move(stylusPointerId, event->position());
    else if (_pointerEnabled)
        _input->_mouseMove(event->position());
}

void RemoteScreenView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (_mouseOnTouchPath) {
        _mouseOnTouchPath = false;
        _input->_end(stylusPointerId, event->position());
        return;
    }
    _input->_mouseUp(event->position(), int(event->button()));
}

void RemoteScreenView::mouseUngrabEvent()
{
    // Also called after every ordinary release, when nothing is held any more.
    if (_mouseOnTouchPath) {
        _mouseOnTouchPath = false;
        // A cancelled pen is released where it was last seen.
        if (const auto at = _input->pointerPosition(stylusPointerId))
            _input->_end(stylusPointerId, *at, true);
        return;
    }
    _input->_mouseCancel();
}

void RemoteScreenView::hoverMoveEvent(QHoverEvent* event)
{
    if (isTouchLike(event) || !_pointerEnabled)
        return;  // a pen hovering above the screen does nothing
    _input->_mouseMove(event->position());
}

void RemoteScreenView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!_pointerEnabled)
        return;
    // The scroll amount counts 100 a notch, positive toward the user (the
    // wire's delta is the other way round); trackpads report pixels.
    const double dy = !event->pixelDelta().isNull() ? -double(event->pixelDelta().y())
                                                    : -double(event->angleDelta().y()) * 100 / 120;
    _input->_signal(event->position(), dy);
}

void RemoteScreenView::touchEvent(QTouchEvent* event)
{
    event->accept();
    if (!_pointerEnabled && _input->pointerCount() == 0) {
        if (event->type() == QEvent::TouchBegin)
            forceActiveFocus(Qt::MouseFocusReason);
        return;
    }
    const bool cancel = event->type() == QEvent::TouchCancel;
    for (const QEventPoint& p : event->points()) {
        const QPointF at = p.position();
        if (cancel) {
            _input->_end(p.id(), at, true);
            continue;
        }
        switch (p.state()) {
        case QEventPoint::Pressed: _input->_down(p.id(), at); break;
        case QEventPoint::Updated: _input->_move(p.id(), at); break;
        case QEventPoint::Released: _input->_end(p.id(), at); break;
        default: break;
        }
    }
}

void RemoteScreenView::touchUngrabEvent()
{
    // Every finger still down is cancelled (no tap, a drag is released).
    while (_input->pointerCount() > 0)
        _input->_end(_input->firstPointerId(), _input->firstPointerPosition(), true);
}
