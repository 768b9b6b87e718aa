#pragma once
// The session screen's state and every text it shows: the newest frame's
// size, frames per second, the session clock, which of the four states the
// screen is in, why the session ended, the gesture hint shown once per run,
// the warning before leaving during file transfers, the notices of finished
// transfers, and the keyboard input of the session (KeyInput).
//
// The QML page (SessionScreen.qml) creates one per session with the relay
// connection and the device id; the model subscribes at start to the
// connection's frames and session events and to the transfer engine's
// finished stream, and lets go of them when the page goes away.

#include "core/clock.h"
#include "files/file_transfer.h"
#include "session/jpeg_size.h"
#include "relay/records.h"
#include "session/key_input.h"
#include "relay/relay_client.h"
#include "core/relay_types.h"
#include "session/key_handler.h"
#include "session/screen_view_controller.h"
#include "session/touch_mode.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>
#include <vector>


// The notice for a transfer that reached a final status: nothing for a
// cancelled one. `revealPath` is set for a completed download with a local
// file (the notice then offers "Prikaži" and stays until used or dismissed).
struct TransferNotice {
    QString text;
    std::optional<QString> revealPath;
};
std::optional<TransferNotice> transferNotice(const FileTransfer& transfer);

// Confirmation text before leaving while `activeTransfers` transfers run.
QString leaveWarningText(int activeTransfers);

class SessionScreenModel : public QObject, public QQmlParserStatus, public KeyHandler {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus KeyHandler)

    // Configuration, given by the page.
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY configured)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY configured)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)

    // Owned by the session.
    Q_PROPERTY(ScreenViewController* view READ view CONSTANT)
    Q_PROPERTY(Touch::Mode mode READ mode NOTIFY changed)

    // Layout by the window's width.
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(double drawerWidth READ drawerWidth NOTIFY layoutChanged)
    Q_PROPERTY(double dialogWidth READ dialogWidth NOTIFY layoutChanged)
    Q_PROPERTY(double dialogHeight READ dialogHeight NOTIFY layoutChanged)
    Q_PROPERTY(QString endButtonText READ endButtonText NOTIFY layoutChanged)

    // Session state and what the screen shows of it.
    Q_PROPERTY(ScreenState state READ state NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool sessionConnected READ sessionConnected NOTIFY changed)
    Q_PROPERTY(bool ended READ ended NOTIFY changed)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY changed)
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY changed)
    Q_PROPERTY(int fps READ fps NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString clockText READ clockText NOTIFY changed)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
    Q_PROPERTY(QString endMessage READ endMessage NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(bool showClock READ live NOTIFY changed)
    Q_PROPERTY(bool showShortcutMenu READ showShortcutMenu NOTIFY changed)
    Q_PROPERTY(bool showFilesButton READ live NOTIFY changed)
    Q_PROPERTY(bool showTouchBar READ showTouchBar NOTIFY changed)
    Q_PROPERTY(bool showDrawer READ showDrawer NOTIFY changed)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY changed)
    Q_PROPERTY(int activeTransfers READ activeTransfers NOTIFY changed)
    Q_PROPERTY(QString deviceVersion READ deviceVersion NOTIFY changed)
    Q_PROPERTY(bool hasDeviceVersion READ hasDeviceVersion NOTIFY changed)
    // The session's FileTransferManager, for the file views.
    Q_PROPERTY(QObject* files READ filesObject NOTIFY configured)

    // The floating notice of finished transfers.
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeActionText READ noticeActionText NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)

    // The warning before leaving.
    Q_PROPERTY(QString leaveTitle READ leaveTitle CONSTANT)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY changed)

    // Keyboard.
    Q_PROPERTY(QVariantList shortcutMenuItems READ shortcutMenuItems CONSTANT)
    Q_PROPERTY(QString sentinel READ sentinel CONSTANT)

public:
    // Precedence: ended, then showing, then waiting for the image, then connecting.
    enum class ScreenState { connecting, waiting, showing, ended };
    Q_ENUM(ScreenState)

    static constexpr Millis kTick{1000};
    static constexpr Millis kHintTime{9000};
    static constexpr Millis kNoticeTime{6000};
    static constexpr double kCompactBelow = 640;
    static constexpr double kWideFrom = 1000;

    // Created by QML: starts when the page's properties are set.
    explicit SessionScreenModel(QObject* parent = nullptr);
    // Created by C++ (tests): starts at once on `clock` with this device snapshot.
    SessionScreenModel(RelayClient* relay, Device device, Clock& clock, QObject* parent = nullptr);
    ~SessionScreenModel() override;

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    QString deviceId() const { return _deviceId; }
    void setDeviceId(const QString& id);
    double windowWidth() const { return _width; }
    void setWindowWidth(double width);
    double windowHeight() const { return _height; }
    void setWindowHeight(double height);

    ScreenViewController* view() const { return _view; }
    TouchMode mode() const { return _mode; }

    bool compact() const { return _width < kCompactBelow; }
    bool wide() const { return _width >= kWideFrom; }
    double drawerWidth() const { return _width >= 460 ? 420 : _width * 0.92; }
    double dialogWidth() const { return std::min(_width - 48, 1180.0); }
    double dialogHeight() const { return std::min(_height - 48, 800.0); }
    QString endButtonText() const;

    ScreenState state() const;
    bool live() const { return _sessionConnected && !_endMessage; }
    bool sessionConnected() const { return _sessionConnected; }
    bool ended() const { return _endMessage.has_value(); }
    // A frame decoded and its picture is on screen (a frame that arrived but
    // did not decode does not count).
    bool hasFrame() const { return _pictureShown; }
    const std::optional<QByteArray>& frame() const { return _frame; }
    // The remote screen's size from the last picture shown; invalid
    // (unknown) until one is.
    QSizeF imageSize() const { return _imageSize.value_or(QSizeF()); }
    int fps() const { return _fps; }
    int frameCount() const { return _frameCount; }
    const std::optional<QDateTime>& startedAt() const { return _startedAt; }
    Millis duration() const;
    QString title() const { return _device.title(); }
    QString deviceVersion() const { return _device.version.value_or(QString()); }
    bool hasDeviceVersion() const { return _device.version.has_value(); }
    QObject* filesObject() const;
    QString subtitle() const;
    QString clockText() const;
    QString waitingText() const;
    QString endMessage() const { return _endMessage.value_or(QString()); }
    QString durationText() const;
    bool showShortcutMenu() const { return live() && !compact(); }
    bool showTouchBar() const { return live() && compact(); }
    bool showDrawer() const { return live() && !wide(); }
    bool showHint() const { return _showHint; }
    bool hintVisible() const { return _showHint && compact() && live(); }
    int activeTransfers() const;

    QString noticeText() const { return _notice ? _notice->text : QString(); }
    QString noticeActionText() const;
    bool noticeVisible() const { return _notice.has_value(); }

    QString leaveTitle() const { return QStringLiteral("Prenos fajlova je u toku"); }
    // Counted when the end button was pressed, not while the dialog is open.
    QString leaveText() const { return leaveWarningText(_leaveCount); }

    QVariantList shortcutMenuItems() const { return ::shortcutMenuItems(); }
    QString sentinel() const;

    // The gesture hint appears once per run of the application.
    static bool hintShownOnce();
    static void _resetHintShownOnce();  // tests only

    // ---- user actions (QML) ----
    // End button and back request: closes the page, after a confirmation
    // while transfers run and the session has not ended.
    Q_INVOKABLE void _leave();
    // The confirmation's "Završi ipak".
    Q_INVOKABLE void _confirmLeave();
    // File-transfer button: the dialog when wide, else the side drawer.
    Q_INVOKABLE void _toggleFiles();
    Q_INVOKABLE void _setMode(int mode);
    Q_INVOKABLE void _onShortcut(const QString& id) { _keys._onShortcut(id); }
    Q_INVOKABLE void _onKbChanged(const QString& value);
    Q_INVOKABLE void _submitKb() { _keys._submit(); }
    // The remote screen view lost keyboard focus.
    Q_INVOKABLE void releaseAll();
    // The notice's "Prikaži" and its close button.
    Q_INVOKABLE void noticeAction();
    Q_INVOKABLE void dismissNotice();

    // KeyHandler: every key event of the focused remote screen view.
    bool handleKey(QKeyEvent* event) override;

    // ---- stream handlers (public for tests) ----
    void _onFrame(const QByteArray& bytes);
    // The remote screen view put a new picture on screen (fps counts these);
    // `frameSize`: the remote screen's size in it (invalid: unknown).
    Q_INVOKABLE void _onPictureShown(QSizeF frameSize = QSizeF());
    void _onSessionEvent(SessionEvent event);
    void _onTransferFinished(const FileTransferPtr& transfer);
    void _tick();

    // QQmlParserStatus: QML sets relay and deviceId, then the model starts.
    void classBegin() override {}
    void componentComplete() override;

signals:
    void configured();
    void layoutChanged();
    void changed();
    void noticeChanged();
    // The page should close now (the home shell then ends the session).
    void closeRequested();
    // Ask "Prenos fajlova je u toku" with leaveText; yes → _confirmLeave().
    void leaveConfirmationRequested();
    void filesDialogRequested();
    void filesDrawerRequested();
    // A short notice through the application's snack bar.
    void snack(const QString& text);
    // The hidden soft-keyboard field must go back to the sentinel alone,
    // cursor after it.
    void kbResetRequested();
    // The remote screen view should take keyboard focus (after a shortcut).
    void viewFocusRequested();

private:
    void start();
    void _send(const Json& payload);
    void _showNotice(TransferNotice notice);

    Clock& _clock;
    QPointer<RelayClient> _relay;
    QString _deviceId;
    Device _device;
    double _width = 1360;
    double _height = 820;
    bool _started = false;
    bool _haveDevice = false;

    ScreenViewController* _view;
    TouchMode _mode = TouchMode::pan;
    std::optional<QByteArray> _frame;
    std::optional<QSizeF> _imageSize;
    bool _pictureShown = false;
    bool _sessionConnected = false;
    std::optional<QDateTime> _startedAt;
    std::optional<QString> _endMessage;
    std::optional<QDateTime> _endedAt;  // when the first ending event came
    int _frameCount = 0;
    int _fps = 0;
    bool _showHint = false;
    Timer _hintTimer;
    Timer _ticker;
    std::optional<TransferNotice> _notice;
    Timer _noticeTimer;
    KeyInput _keys;
    std::vector<QMetaObject::Connection> _subscriptions;
    int _leaveCount = 0;
    int _shownTransfers = 0;  // the badge's count last notified
    bool _transfersLookQueued = false;
};
