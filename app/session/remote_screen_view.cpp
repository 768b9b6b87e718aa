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
#include <QSGRendererInterface>

#include <cmath>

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
    _retarget();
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
    _retarget();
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
    _retarget();
    _decoder.submit(jpeg);
}

void RemoteScreenView::setPictureScaling(PictureScaling scaling)
{
    if (_pictureScaling == scaling)
        return;
    _pictureScaling = scaling;
    _retarget();
    update();
}

bool RemoteScreenView::scalesOnDecoder() const
{
    switch (_pictureScaling) {
    case PictureScaling::decoder: return true;
    case PictureScaling::sceneGraph: return false;
    case PictureScaling::automatic: break;
    }
    if (window() && window()->rendererInterface())
        return window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}

double RemoteScreenView::_dpr() const { return window() ? window()->effectiveDevicePixelRatio() : 1.0; }

namespace {
// Where a layout-space rectangle is shown: v = c + offset + scale * (l - c).
QRectF shownRect(const ScreenViewController& controller, const QRectF& layout)
{
    const QPointF c = controller._center();
    const double s = controller.scale();
    const QPointF topLeft = c + controller.offset() + s * (layout.topLeft() - c);
    return QRectF(topLeft, layout.size() * s);
}
}  // namespace

PictureTarget RemoteScreenView::pictureTarget() const
{
    PictureTarget target;
    if (!_controller || _controller->imageRect().isEmpty())
        return target;
    const double dpr = _dpr();
    const QRectF shown = shownRect(*_controller, _controller->imageRect());
    if (!scalesOnDecoder()) {
        target.resample = false;
        target.size = QSize(int(std::lround(shown.width() * dpr)), int(std::lround(shown.height() * dpr)));
        return target;
    }
    // The visible part, on whole device pixels.
    const QRectF visible = shown.intersected(QRectF(QPointF(0, 0), size()));
    const double l = std::round(visible.left() * dpr), t = std::round(visible.top() * dpr);
    const double r = std::round(visible.right() * dpr), b = std::round(visible.bottom() * dpr);
    if (visible.isEmpty() || r <= l || b <= t)
        return target;
    target.size = QSize(int(r - l), int(b - t));
    target.source = QRectF((l / dpr - shown.left()) / shown.width(), (t / dpr - shown.top()) / shown.height(),
                           (r - l) / dpr / shown.width(), (b - t) / dpr / shown.height());
    return target;
}

void RemoteScreenView::_retarget() { _decoder.setTarget(pictureTarget()); }

QRectF RemoteScreenView::pictureRect() const
{
    if (_picture.isNull() || !_controller)
        return {};
    const QRectF shown = shownRect(*_controller, _controller->imageRect());
    const QRectF rect(shown.left() + _pictureCovers.left() * shown.width(),
                      shown.top() + _pictureCovers.top() * shown.height(), _pictureCovers.width() * shown.width(),
                      _pictureCovers.height() * shown.height());
    // Made for this geometry: drawn 1:1 on whole device pixels (at most half
    // a pixel from its exact place). Otherwise (the geometry changed and its
    // picture is on its way) the one on screen is stretched over its place.
    const double dpr = _dpr();
    if (std::abs(rect.width() * dpr - _picture.width()) < 1.5
        && std::abs(rect.height() * dpr - _picture.height()) < 1.5)
        return QRectF(std::round(rect.left() * dpr) / dpr, std::round(rect.top() * dpr) / dpr,
                      _picture.width() / dpr, _picture.height() / dpr);
    return rect;
}

void RemoteScreenView::_onDecoded(const Picture& picture)
{
    const bool first = _picture.isNull();
    _picture = picture.image;
    _frameSize = picture.frameSize;
    _pictureCovers = picture.covers;
    _pictureDenominator = picture.denominator;
    _pictureDirty = true;
    _newFrameWaiting = _newFrameWaiting || !picture.rerender;
    update();
    emit pictureReady();
    if (first)
        emit hasPictureChanged();
}

void RemoteScreenView::_onControllerChanged()
{
    update();
    _retarget();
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
        _retarget();
    }
}

// The picture node: two image nodes under one parent. The first (below) is
// empty unless the picture on screen leaves part of the visible image
// uncovered (after a pan or a zoom out, until the picture for the new place
// comes): it then stretches the same picture over the whole visible part, so
// that no strip of the window shows through for that moment.
QSGNode* RemoteScreenView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (_picture.isNull() || !_controller || !window()) {
        delete old;
        return nullptr;
    }
    // Each new frame's layout: the controller learns the current sizes.
    _layout();

    QSGNode* root = old;
    if (!root) {
        root = new QSGNode;
        for (bool owns : {false, true}) {
            QSGImageNode* node = window()->createImageNode();
            node->setOwnsTexture(owns);
            // Only a picture whose own one is on its way is drawn scaled.
            node->setFiltering(QSGTexture::Linear);
            root->appendChildNode(node);
        }
        _pictureDirty = true;
    }
    auto* backdrop = static_cast<QSGImageNode*>(root->firstChild());
    auto* image = static_cast<QSGImageNode*>(root->lastChild());
    if (_pictureDirty) {
        _pictureDirty = false;
        // Opaque: the software renderer then neither blends it nor clears
        // the window under it.
        QSGTexture* texture = window()->createTextureFromImage(_picture, QQuickWindow::TextureIsOpaque);
        backdrop->setTexture(texture);
        image->setTexture(texture);  // the node deletes the previous one
        const QRectF whole(QPointF(0, 0), texture->textureSize());
        backdrop->setSourceRect(whole);
        image->setSourceRect(whole);
        if (_newFrameWaiting) {
            _newFrameWaiting = false;
            ++_shown;
            // The sync may run on the render thread (the UI thread waits for it).
            QMetaObject::invokeMethod(this, &RemoteScreenView::pictureShown, Qt::QueuedConnection);
        }
    }
    // Zoom and pan place the picture in view coordinates; no transform, so
    // a picture made for the geometry is drawn 1:1.
    const QRectF rect = pictureRect();
    image->setRect(rect);
    const QRectF visible = shownRect(*_controller, _controller->imageRect()).intersected(QRectF(QPointF(0, 0), size()));
    backdrop->setRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(visible) ? QRectF() : visible);
    return root;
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
        _retarget();
        _takeFocusOnce();
        break;
    case ItemDevicePixelRatioHasChanged:
        _retarget();
        update();
        break;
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
    // wire's delta is the other way round); trackpads report pixels. With
    // Alt held the platform reports a vertical wheel as horizontal: the
    // remote gets it as the vertical wheel it was (the wire has no
    // horizontal wheel).
    QPoint pixels = event->pixelDelta();
    QPoint angle = event->angleDelta();
    if ((event->modifiers() & Qt::AltModifier) && angle.y() == 0 && pixels.y() == 0) {
        pixels = pixels.transposed();
        angle = angle.transposed();
    }
    const double dy = !pixels.isNull() ? -double(pixels.y()) : -double(angle.y()) * 100 / 120;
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
    if (event->type() == QEvent::TouchCancel) {
        // The points of a cancel carry no position (Qt gives (0, 0)), and
        // may be missing: every finger still down is released where it was
        // last seen.
        touchUngrabEvent();
        return;
    }
    for (const QEventPoint& p : event->points()) {
        const QPointF at = p.position();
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
