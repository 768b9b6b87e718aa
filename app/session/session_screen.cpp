/*
 * Keeps the state behind the session page and turns relay events, frames, file transfers, timers
 * and user actions into signals for it. Starting happens once: it fixes the device, subscribes to
 * the relay and its file manager, and begins the periodic tick. Frames are stored on arrival but
 * counted only when their picture is shown, and the tick turns that count into the fps figure.
 * What the page displays is derived on demand from the end message, the picture flag and the
 * connection flag. Input messages built here or by the key handler leave through one send method.
 */
#include "session/session_screen.h"

#include "core/format.h"
#include "platform/reveal_in_folder.h"
#include "relay/relay_client.h"
#include "session/soft_keyboard.h"

#include <QKeyEvent>

namespace {

// The gesture hint is shown once per run of the application.
bool g_hintShownOnce = false;

const QString kDeviceLeftText = QStringLiteral("Uređaj je prekinuo vezu (ugašen, restartovan ili bez mreže).");
// Used only when the relay has no last error to show for the refusal.
const QString kRefusedText = QStringLiteral("Povezivanje odbijeno.");
const QString kConnectionLostText = QStringLiteral("Izgubljena veza sa serverom.");

}  // namespace

// Chooses the notice by status and direction. Only a finished transfer that is not an upload
// passes on its local path; that path is what gives the notice its action and keeps it on screen.
// Waiting, running and cancelled transfers give none.
std::optional<TransferNotice> transferNotice(const FileTransfer& transfer)
{
    switch (transfer.status) {
    case TransferStatus::done:
        if (transfer.direction == TransferDirection::upload)
            return TransferNotice{QStringLiteral("Poslato na udaljeni računar: ") + transfer.name, std::nullopt};
        return TransferNotice{(transfer.fromAgent ? QStringLiteral("Korisnik ti je poslao fajl: ")
                                                  : QStringLiteral("Preuzeto: ")) + transfer.name,
                              transfer.localPath};
    case TransferStatus::failed:
        return TransferNotice{QStringLiteral("Prenos nije uspeo (") + transfer.name + QStringLiteral("): ") +
                                  transfer.error.value_or(QString()),
                              std::nullopt};
    case TransferStatus::waiting:
    case TransferStatus::running:
    case TransferStatus::cancelled:
        break;
    }
    return std::nullopt;
}

// The noun follows the count: 1 gives "1 prenos", 3 gives "3 prenosa".
QString leaveWarningText(int activeTransfers)
{
    return QStringLiteral("Još traje %1 %2. Ako završiš sesiju, biće prekinut.")
        .arg(activeTransfers)
        .arg(activeTransfers == 1 ? QStringLiteral("prenos") : QStringLiteral("prenosa"));
}

// ---- SessionScreenModel -------------------------------------------------------

SessionScreenModel::SessionScreenModel(QObject* parent)
    : SessionScreenModel(nullptr, Device(), Clock::system(), parent)
{
    // The delegated constructor marks the empty device as known; clearing the flag makes start()
    // look it up by id.
    _haveDevice = false;
}

SessionScreenModel::SessionScreenModel(RelayClient* relay, Device device, Clock& clock, QObject* parent)
    : QObject(parent),
      _clock(clock),
      _relay(relay),
      _deviceId(device.id),
      _device(std::move(device)),
      _haveDevice(true),
      _view(new ScreenViewController(this)),
      _hintTimer(clock),
      _ticker(clock),
      _noticeTimer(clock),
      _keys([this](const Json& payload) { _send(payload); }, [this] { emit viewFocusRequested(); })
{
    // With a relay passed in, the model runs at once; otherwise start() waits for
    // componentComplete(), when the QML properties have been set.
    if (relay)
        start();
}

SessionScreenModel::~SessionScreenModel()
{
    // Released in the order they were made; the timers stop with their members.
    for (const auto& connection : _subscriptions)
        QObject::disconnect(connection);
}

void SessionScreenModel::setRelay(RelayClient* relay)
{
    // Once started, the subscriptions are tied to the current relay, so a later change is ignored.
    if (_relay == relay || _started)
        return;
    _relay = relay;
    emit configured();
}

void SessionScreenModel::setDeviceId(const QString& id)
{
    // The device has been looked up by the time the model is started, so a new id would no longer
    // match it.
    if (_deviceId == id || _started)
        return;
    _deviceId = id;
    emit configured();
}

void SessionScreenModel::setWindowWidth(double width)
{
    if (width == _width)
        return;
    _width = width;
    emit layoutChanged();
    emit changed();  // compact and wide decide what shows
}

void SessionScreenModel::setWindowHeight(double height)
{
    if (height == _height)
        return;
    _height = height;
    emit layoutChanged();
}

void SessionScreenModel::componentComplete()
{
    if (_relay)
        start();
}

void SessionScreenModel::start()
{
    // A second run would subscribe twice and count each picture double.
    if (_started)
        return;
    _started = true;

    // The device is a snapshot taken when the page opens; it is never refreshed.
    if (!_haveDevice) {
        // An id the relay does not know still gives the page a title: the id itself stands in for
        // the name.
        if (const Device* device = _relay->deviceById(_deviceId))
            _device = *device;
        else
            _device.name = _deviceId;
        _haveDevice = true;
    }

    // The relay may have connected before this page subscribed, in which case no connected event
    // will arrive for it; the time and the flag are therefore taken from the relay.
    _startedAt = _relay->connectedAt();
    _sessionConnected = _relay->connectedAt().has_value();

    FileTransferManager& files = _relay->files();
    _subscriptions.push_back(connect(_relay, &RelayClient::frames, this, &SessionScreenModel::_onFrame));
    _subscriptions.push_back(connect(_relay, &RelayClient::sessionEvents, this, &SessionScreenModel::_onSessionEvent));
    _subscriptions.push_back(connect(&files, &FileTransferManager::finished, this,
                                     [this](FileTransferPtr transfer) { _onTransferFinished(transfer); }));
    // The file button's badge follows the transfer engine: its count is
    // looked at once per turn (a flood of offers notifies thousands of
    // times), and the screen notifies only when the count changed.
    _shownTransfers = activeTransfers();
    _subscriptions.push_back(connect(&files, &FileTransferManager::changed, this, [this] {
        if (_transfersLookQueued)
            return;
        _transfersLookQueued = true;
        // Posted with this object as context, so Qt drops the call if the model is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before counting, so a change notified from here on queues another look.
                _transfersLookQueued = false;
                const int count = activeTransfers();
                if (count == _shownTransfers)
                    return;
                _shownTransfers = count;
                emit changed();
            },
            Qt::QueuedConnection);
    }));

    _ticker.startPeriodic(kTick, [this] { _tick(); });
    emit changed();
}

QString SessionScreenModel::endButtonText() const
{
    return compact() ? QStringLiteral("Kraj") : QStringLiteral("Završi sesiju");
}

// The order of the tests is the priority: an end message hides even a shown picture, and a shown
// picture counts for more than the connection flag.
SessionScreenModel::ScreenState SessionScreenModel::state() const
{
    if (_endMessage)
        return ScreenState::ended;
    if (_pictureShown)
        return ScreenState::showing;
    return _sessionConnected ? ScreenState::waiting : ScreenState::connecting;
}

Millis SessionScreenModel::duration() const
{
    if (!_startedAt)
        return Millis(0);
    // The end of a session is the end: the end overlay shows how long it
    // lasted, frozen at the moment it ended.
    const QDateTime until = _endedAt.value_or(_clock.now());
    // The times are calendar times, so a system clock set back could make the difference negative;
    // it is then held at 0. From 10:00:00 to 10:01:30 gives 90000 ms.
    return std::max(Millis(0), Millis(_startedAt->msecsTo(until)));
}

QString SessionScreenModel::subtitle() const
{
    // Parts that do not apply are left out together with their separator: a client "Ana" at 24 fps
    // gives "Ana · 24 fps", and without a client just "24 fps".
    QStringList parts;
    if (!_device.client.isEmpty())
        parts << _device.client;
    if (_sessionConnected)
        parts << QStringLiteral("%1 fps").arg(_fps);
    return parts.join(QStringLiteral(" · "));
}

QString SessionScreenModel::clockText() const { return fmtClock(duration()); }

QString SessionScreenModel::waitingText() const
{
    return _sessionConnected ? QStringLiteral("Čekam sliku ekrana…") : QStringLiteral("Spajanje sa uređajem…");
}

QString SessionScreenModel::durationText() const
{
    const Millis d = duration();
    // Empty when there is nothing to report, as when the session never connected.
    return d > Millis(0) ? QStringLiteral("Trajanje: ") + fmtDuration(d) : QString();
}

int SessionScreenModel::activeTransfers() const
{
    return _relay ? _relay->files().activeCount() : 0;
}

QObject* SessionScreenModel::filesObject() const
{
    return _relay ? &_relay->files() : nullptr;
}

QString SessionScreenModel::noticeActionText() const
{
    // Empty unless the notice has a path to reveal, the same condition noticeAction() tests.
    return _notice && _notice->revealPath ? QStringLiteral("Prikaži") : QString();
}

QString SessionScreenModel::sentinel() const { return sentinelText(); }

// The flag is shared by all models in the process; resetting it lets the next frame bring the hint
// up again.
bool SessionScreenModel::hintShownOnce() { return g_hintShownOnce; }
void SessionScreenModel::_resetHintShownOnce() { g_hintShownOnce = false; }

// ---- streams ------------------------------------------------------------------

void SessionScreenModel::_onFrame(const QByteArray& bytes)
{
    // Counted for fps, and its size taken, when its picture is shown
    // (_onPictureShown): a frame that does not decode is not a frame the
    // technician sees, even when its header gives a size.
    _frame = bytes;
    // The flag is set before the timer starts, so the frames that follow neither restart the hint
    // nor notify the page.
    if (!g_hintShownOnce) {
        g_hintShownOnce = true;
        _showHint = true;
        _hintTimer.start(kHintTime, [this] {
            _showHint = false;
            emit changed();
        });
        emit changed();
    }
}

void SessionScreenModel::_onPictureShown(QSizeF frameSize)
{
    ++_frameCount;
    // The view paints every picture itself; the page only changes with the
    // first one or a new size of the remote screen.
    bool visibleChange = !_pictureShown;
    _pictureShown = true;
    // An unknown or empty size leaves the last good one in place, so the image's aspect ratio does
    // not jump.
    if (frameSize.isValid() && !frameSize.isEmpty() && frameSize != _imageSize) {
        _imageSize = frameSize;
        visibleChange = true;
    }
    if (visibleChange)
        emit changed();
}

void SessionScreenModel::_onSessionEvent(SessionEvent event)
{
    // Only the first ending sets the time. If the connection is lost after the device left, the
    // message changes but the duration stays frozen.
    if (event != SessionEvent::connected && !_endedAt)
        _endedAt = _clock.now();
    switch (event) {
    case SessionEvent::connected:
        _sessionConnected = true;
        // Time spent connecting is not counted in the duration.
        _startedAt = _clock.now();
        break;
    case SessionEvent::deviceLeft:
        _endMessage = kDeviceLeftText;
        break;
    case SessionEvent::refused:
        // The connection sets lastError before it reports the refusal.
        _endMessage = (_relay ? _relay->lastError() : std::nullopt).value_or(kRefusedText);
        break;
    case SessionEvent::connectionLost:
        _endMessage = kConnectionLostText;
        break;
    }
    emit changed();
}

void SessionScreenModel::_onTransferFinished(const FileTransferPtr& transfer)
{
    // After the end no transfer notice is raised.
    if (_endMessage || !transfer)
        return;
    if (auto notice = transferNotice(*transfer))
        _showNotice(std::move(*notice));
}

void SessionScreenModel::_tick()
{
    // Takes the pictures shown since the previous tick and starts a new count. The notification
    // goes out even when the figure is the same, because the running clock text has to be read
    // again too.
    _fps = _frameCount;
    _frameCount = 0;
    emit changed();
}

void SessionScreenModel::_showNotice(TransferNotice notice)
{
    // The new notice replaces the one on screen. One that offers "Prikaži"
    // stays until it is used or dismissed.
    _noticeTimer.stop();
    // Read before the move on the next line, which may leave the path in the old object
    // unspecified.
    const bool persistent = notice.revealPath.has_value();
    _notice = std::move(notice);
    if (!persistent)
        _noticeTimer.start(kNoticeTime, [this] { dismissNotice(); });
    emit noticeChanged();
}

// ---- user actions -------------------------------------------------------------

void SessionScreenModel::_leave()
{
    const int running = activeTransfers();
    // Asks first only while transfers run in a live session; after the end the page closes without
    // a question.
    if (running > 0 && !_endMessage) {
        // Stored and announced before the request, so the warning can read the count that caused
        // it.
        _leaveCount = running;
        emit changed();
        emit leaveConfirmationRequested();
        return;
    }
    emit closeRequested();
}

// Closes without counting the transfers again, since the user has already accepted their loss.
void SessionScreenModel::_confirmLeave() { emit closeRequested(); }

void SessionScreenModel::_toggleFiles()
{
    // A wide page gets the dialog, a narrower one the drawer if its layout has one; otherwise the
    // call does nothing.
    if (wide())
        emit filesDialogRequested();
    else if (showDrawer())
        emit filesDrawerRequested();
}

void SessionScreenModel::_setMode(int mode)
{
    // The mode arrives as a plain integer and the cast accepts values that match no mode, so the
    // result is checked before it is stored.
    const auto chosen = TouchMode(mode);
    if (chosen != TouchMode::pan && chosen != TouchMode::drag && chosen != TouchMode::scroll)
        return;
    _mode = chosen;
    emit changed();
    emit snack(touchModeLabel(chosen) + QStringLiteral(": ") + touchModeDescription(chosen));
}

void SessionScreenModel::_onKbChanged(const QString& value)
{
    // The key handler compares and translates the field's text; when it returns true, the page is
    // asked to put the field back to its starting text.
    if (_keys._onKbChanged(value))
        emit kbResetRequested();
}

void SessionScreenModel::releaseAll()
{
    // The local record of held keys is dropped along with the message, so both sides agree that
    // nothing is pressed.
    _keys._forgetHeld();
    _send(keymsg::releaseAll());
}

void SessionScreenModel::noticeAction()
{
    // The path has to be used before the dismissal, which destroys the notice holding it.
    if (_notice && _notice->revealPath)
        revealInFolder(*_notice->revealPath);
    dismissNotice();
}

void SessionScreenModel::dismissNotice()
{
    // Stopped first, so a timer left from this notice cannot close a later one. Without a notice
    // nothing is emitted, which makes repeated calls harmless.
    _noticeTimer.stop();
    if (!_notice)
        return;
    _notice.reset();
    emit noticeChanged();
}

// A null event is reported as not handled.
bool SessionScreenModel::handleKey(QKeyEvent* event) { return event ? _keys._onKey(*event) : false; }

void SessionScreenModel::_send(const Json& payload)
{
    // Input after the session ended is dropped by the connection itself.
    if (_relay)
        _relay->sendInput(payload);
}
