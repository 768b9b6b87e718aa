/*
 * Turns a simulated desktop into a steady stream of JPEG frames and feeds console input into it.
 * Input only marks the picture as out of date; the timer's next tick draws and encodes it through
 * currentFrame(), so many events between two ticks cost one drawing. Nothing is sent until start()
 * is called.
 */
#include "agent_screen.h"

namespace relaysim {

namespace {

double number(const nlohmann::ordered_json& msg, const char* key, double fallback)
{
    const auto it = msg.find(key);
    return (it != msg.end() && it->is_number()) ? it->get<double>() : fallback;
}

}  // namespace

// _desktop takes its size from the member _settings, not from the moved parameter, so _settings
// must stay declared before it.
AgentScreen::AgentScreen(Settings settings, std::function<void(const QByteArray&)> sendFrame, QObject* parent)
    : QObject(parent), _settings(std::move(settings)), _sendFrame(std::move(sendFrame)), _desktop(_settings.size)
{
    if (!_settings.now) _settings.now = [] { return QDateTime::currentDateTimeUtc(); };
    _monotonic.start();
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &AgentScreen::_tick);
}

void AgentScreen::start()
{
    // 30 fps gives 33 ms. An fps of 0 or less counts as 1, and one above 1000 still waits 1 ms.
    _timer.start(std::max(1, 1000 / std::max(1, _settings.fps)));
    _tick();
}

QByteArray AgentScreen::currentFrame()
{
    const QDateTime now = _settings.now();
    const qint64 second = now.toSecsSinceEpoch();
    if (_dirty || second != _shownSecond || _frame.isEmpty()) {
        _desktop.render(_image, now.toLocalTime());
        QByteArray encoded = _encoder.encode(_image, _settings.quality);
        // A JPEG starts with FF D8, so a frame can never be taken for a
        // file-transfer chunk ("RPF1"); keep the last good frame on failure.
        if (encoded.startsWith("\xFF\xD8")) _frame = std::move(encoded);
        _dirty = false;
        _shownSecond = second;
    }
    return _frame;
}

void AgentScreen::_tick()
{
    const QByteArray frame = currentFrame();
    if (!frame.isEmpty()) _sendFrame(frame);
}

void AgentScreen::applyInput(const nlohmann::ordered_json& msg)
{
    const auto k = msg.find("kind");
    if (k == msg.end() || !k->is_string()) return;
    const QString kind = QString::fromStdString(k->get<std::string>());
    bool changed = false;
    if (kind == QLatin1String("move") || kind == QLatin1String("down") || kind == QLatin1String("up")
        || kind == QLatin1String("rdown") || kind == QLatin1String("rup")) {
        const double x = number(msg, "x", -1), y = number(msg, "y", -1);
        // A missing coordinate was read as -1, so it is dropped here along with real negatives.
        if (x < 0 || y < 0) return;
        changed = _desktop.pointer(kind, x, y, _monotonic.elapsed());
    } else if (kind == QLatin1String("wheel")) {
        changed = _desktop.wheel(int(number(msg, "delta", 0)));
    } else if (kind == QLatin1String("key")) {
        const auto down = msg.find("down");
        if (down == msg.end() || !down->is_boolean()) return;
        changed = _desktop.key(int(number(msg, "vk", -1)), down->get<bool>());
    } else if (kind == QLatin1String("text")) {
        const auto t = msg.find("text");
        if (t != msg.end() && t->is_string()) changed = _desktop.text(QString::fromStdString(t->get<std::string>()));
    } else if (kind == QLatin1String("release-all")) {
        changed = _desktop.releaseAll();
    }
    // Adds to the flag instead of replacing it, or an event without effect would cancel a redraw
    // still waiting from an earlier one.
    _dirty = _dirty || changed;
    if (_desktop.takeSendFileRequest() && onSendFile) onSendFile();
}

}  // namespace relaysim
