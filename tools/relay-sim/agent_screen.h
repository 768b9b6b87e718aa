#pragma once
// One simulated agent's screen during a session: applies the console's
// "input" messages to a SimDesktop and sends the desktop as JPEG frames at a
// fixed rate. The desktop is drawn and encoded again only when something
// changed or the clock's second moved on; otherwise the last encoded frame is
// sent again, so the console still receives (and counts) the full rate.

#include "jpeg_encoder.h"
#include "sim_desktop.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <functional>

namespace relaysim {

class AgentScreen : public QObject {
    Q_OBJECT

public:
    struct Settings {
        QSize size{1920, 1080};
        int fps = 30;
        int quality = 75;
        std::function<QDateTime()> now;  // UTC; the desktop clock shows it in local time
    };

    AgentScreen(Settings settings, std::function<void(const QByteArray&)> sendFrame, QObject* parent = nullptr);

    // Starts the frame timer and sends the first frame at once.
    void start();
    // One "input" message ("kind" and its members); malformed ones are ignored.
    void applyInput(const nlohmann::ordered_json& msg);

    const SimDesktop& desktop() const { return _desktop; }
    // Called when the remote user asks to send a file to the technician.
    std::function<void()> onSendFile;
    // The frame the next tick would send (drawn now if out of date).
    QByteArray currentFrame();

private:
    void _tick();

    Settings _settings;
    std::function<void(const QByteArray&)> _sendFrame;
    SimDesktop _desktop;
    JpegEncoder _encoder;
    QImage _image;
    QByteArray _frame;
    bool _dirty = true;
    qint64 _shownSecond = -1;
    QElapsedTimer _monotonic;
    QTimer _timer;
};

}  // namespace relaysim
