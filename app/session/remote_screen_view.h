#pragma once
// The remote screen inside the session screen: shows the newest frame under
// the zoom and pan of a ScreenViewController and turns mouse, wheel, finger
// and stylus activity into input messages (PointerInput). It also holds the
// keyboard focus through which the session's key handler receives keys.
//
// How the session screen wires it (QML):
//
//   RemoteScreenView {
//       controller: model.view      // ScreenViewController of the session
//       relay: model.relay          // frames come straight from relay.frames,
//                                   // input goes out through relay.sendInput
//       imageSize: model.imageSize  // from the last picture shown (QSizeF; an
//                                   // invalid size means unknown: 16/9 is assumed)
//       onPictureShown: model._onPictureShown(shownFrameSize)
//       mode: model.mode            // TouchMode
//       keyHandler: model           // implements KeyHandler (key_handler.h)
//       onFocusLost: model.releaseAll()
//   }
//
// Frames: the view subscribes to `relay.frames` itself, so a frame never goes
// through a QML binding; `showFrame` feeds frames from anywhere else. Decoding
// runs on a worker thread (FrameDecoder); the previous picture stays until
// the next one is ready. With the software scene graph the worker makes the
// picture at the drawn size (the visible part of the frame, in device
// pixels) and the view draws it 1:1; a resize, zoom, pan or new device pixel
// ratio has the last frame's picture made again at once. On a GPU the whole
// frame is the texture and the scene graph scales it (`pictureScaling`).
//
// Input: messages go to the sink set with `setInputSink` when there is one
// (tests, benchmarks), else to `relay.sendInput`.
//
// Focus: the view takes active focus the first time it is shown, every mouse
// press gives it focus again, and `focusLost` is emitted each time it loses
// active focus (the session then sends "release-all"). To give it focus from
// QML call `forceActiveFocus()`.

#include "relay/relay_client.h"
#include "session/frame_decoder.h"
#include "session/screen_view_controller.h"
#include "session/touch_mode.h"
#include "relay/wire_json.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class Clock;
class Haptics;
class KeyHandler;
class PointerInput;
class RippleItem;

class RemoteScreenView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ScreenViewController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(QSizeF imageSize READ imageSize WRITE setImageSize NOTIFY imageSizeChanged)
    Q_PROPERTY(Touch::Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QObject* keyHandler READ keyHandler WRITE setKeyHandler NOTIFY keyHandlerChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)
    // The remote screen's pixel size as the last picture that decoded gives
    // it (invalid before the first); read when `pictureShown` is emitted.
    Q_PROPERTY(QSizeF shownFrameSize READ shownFrameSize NOTIFY pictureShown)
    // Pointer activity is turned into input only while this is true (the
    // session screen keeps it false until the first frame); presses still
    // give the view keyboard focus.
    Q_PROPERTY(bool pointerEnabled READ pointerEnabled WRITE setPointerEnabled NOTIFY pointerEnabledChanged)

public:
    explicit RemoteScreenView(QQuickItem* parent = nullptr);
    ~RemoteScreenView() override;

    ScreenViewController* controller() const { return _controller; }
    void setController(ScreenViewController* controller);
    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    QSizeF imageSize() const { return _imageSize; }
    void setImageSize(const QSizeF& size);
    TouchMode mode() const { return _mode; }
    void setMode(TouchMode mode);
    QObject* keyHandler() const { return _keyHandlerObject; }
    void setKeyHandler(QObject* handler);
    bool pointerEnabled() const { return _pointerEnabled; }
    void setPointerEnabled(bool enabled);
    // A decoded picture is on screen.
    bool hasPicture() const { return !_picture.isNull(); }

    // Decodes and shows one JPEG frame (newest wins).
    Q_INVOKABLE void showFrame(const QByteArray& jpeg);

    // Where the picture is scaled to the drawn size. `automatic`: on the
    // decoder thread with the software scene graph, by the scene graph on a
    // GPU (the whole frame as a texture, linear filter).
    enum class PictureScaling { automatic, decoder, sceneGraph };
    void setPictureScaling(PictureScaling scaling);
    PictureScaling pictureScaling() const { return _pictureScaling; }
    bool scalesOnDecoder() const;
    // What the next picture is made for (the visible part, in device pixels).
    PictureTarget pictureTarget() const;
    // Where input messages go instead of relay.sendInput.
    void setInputSink(std::function<void(const Json&)> sink);
    // The clock and haptics adapter of the pointer input (tests); the system
    // ones by default.
    void useClock(Clock& clock, Haptics& haptics);

    const FrameStats& frameStats() const { return _decoder.stats(); }
    // A frame or a re-render is being made or waits (tests).
    bool decoderBusy() const { return _decoder.busy(); }
    // New frames handed to the scene graph (frames actually shown); a
    // picture made again for a new size, zoom or pan is not one.
    std::int64_t picturesShown() const { return _shown; }
    // DCT scale denominator of the picture on screen (1 = full size).
    int pictureDenominator() const { return _pictureDenominator; }
    QSize pictureSize() const { return _picture.size(); }
    QSizeF shownFrameSize() const { return _picture.isNull() ? QSizeF() : QSizeF(_frameSize); }
    QImage picture() const { return _picture; }
    // Where the picture on screen is drawn, in view coordinates (1:1 in
    // device pixels when it was made for the current geometry).
    QRectF pictureRect() const;
    PointerInput& pointerInput() { return *_input; }
    RippleItem* ripple() const { return _ripple; }

signals:
    void controllerChanged();
    void relayChanged();
    void imageSizeChanged();
    void modeChanged();
    void keyHandlerChanged();
    void hasPictureChanged();
    void pointerEnabledChanged();
    void focusLost();
    // A newly decoded picture was taken for the next scene-graph sync.
    void pictureReady();
    // A new frame's picture went into the scene graph (a frame the
    // technician sees; re-renders of a kept frame do not count).
    void pictureShown();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void _makeInput(Clock& clock, Haptics& haptics);
    void _send(const Json& message);
    void _layout();
    void _onControllerChanged();
    void _onDecoded(const Picture& picture);
    void _retarget();
    double _dpr() const;
    bool _passKey(QKeyEvent* event);
    void _takeFocusOnce();

    QPointer<ScreenViewController> _controller;
    QPointer<RelayClient> _relay;
    QMetaObject::Connection _framesConnection;
    QMetaObject::Connection _controllerConnection;
    QSizeF _imageSize;
    TouchMode _mode = TouchMode::pan;
    QPointer<QObject> _keyHandlerObject;
    KeyHandler* _keyHandler = nullptr;
    std::function<void(const Json&)> _sink;
    std::unique_ptr<PointerInput> _input;
    RippleItem* _ripple = nullptr;

    FrameDecoder _decoder;
    PictureScaling _pictureScaling = PictureScaling::automatic;
    QImage _picture;           // the picture on screen
    QSize _frameSize;          // the pixel size of the frame it was made from
    QRectF _pictureCovers;     // the part of the frame it shows (fractions)
    int _pictureDenominator = 1;
    bool _pictureDirty = false;  // a new picture waits for the next sync
    bool _newFrameWaiting = false;  // ... and it (or one it replaced) is a new frame
    std::int64_t _shown = 0;
    bool _focusTaken = false;
    bool _pointerEnabled = true;
    bool _mouseOnTouchPath = false;  // a stylus press is being followed
};
