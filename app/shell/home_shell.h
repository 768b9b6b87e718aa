#pragma once
// View model of the home shell: owns the one RelayClient of the run, the
// selected page, the update notice and the technician badge; turns connection
// errors into short notices while no session is open.

#include "core/clock.h"

#include "relay/relay_client.h"

#include "relay/settings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <functional>


// The first user-perceived character of `name`, upper-cased ("" for "").
QString badgeLetter(const QString& name);

class HomeShellModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppSettings* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(RelayClient* relay READ relay CONSTANT)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(QVariantList destinations READ destinations CONSTANT)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString badgeTooltip READ badgeTooltip CONSTANT)
    Q_PROPERTY(int onlineCount READ onlineCount NOTIFY changed)
    Q_PROPERTY(QString onlineTooltip READ onlineTooltip NOTIFY changed)
    Q_PROPERTY(bool updateVisible READ updateVisible NOTIFY changed)
    Q_PROPERTY(QString updateText READ updateText NOTIFY changed)

public:
    explicit HomeShellModel(QObject* parent = nullptr);
    // Tests hand in their own clock and the browser opener.
    HomeShellModel(Clock& clock, std::function<bool(const QString&)> openUrl, QObject* parent = nullptr);
    ~HomeShellModel() override;

    AppSettings* settings() const { return _settings; }
    void setSettings(AppSettings* settings);
    RelayClient* relay() const { return _client; }
    int index() const { return _index; }
    void setIndex(int index);
    QVariantList destinations() const;
    QString badge() const;
    QString badgeTooltip() const { return QStringLiteral("Prijavljeni tehničar"); }
    int onlineCount() const;
    QString onlineTooltip() const;
    bool updateVisible() const;
    QString updateText() const;

    // Opens the page on the settings when they are incomplete, otherwise on
    // the devices and connects. Runs once, when QML has set the settings.
    void start();
    void classBegin() override {}
    void componentComplete() override { start(); }

    // Connects with the stored settings (address and user trimmed).
    Q_INVOKABLE void _connect();
    // After the settings page saved: reconnect and show the devices.
    Q_INVOKABLE void afterSave();
    // Asks the relay for a session with the device and asks the view to show
    // the session screen; sessionClosed() ends it. Without the relay
    // connection it only says so (kNoServerText).
    Q_INVOKABLE void openSession(const QString& deviceId);
    static inline const QString kNoServerText =
        QStringLiteral("Nema veze sa serverom: sesija ne može da počne dok se veza ne obnovi.");
    Q_INVOKABLE void sessionClosed();
    Q_INVOKABLE void downloadUpdate();
    Q_INVOKABLE void dismissUpdate();

signals:
    void settingsChanged();
    void indexChanged();
    void changed();
    // A short notice for the app-wide snack bar.
    void snack(const QString& text);
    // The view pushes the session screen for this device.
    void sessionRequested(const QString& deviceId);

private:
    void _onError(const QString& text);

    RelayClient* _client;
    std::function<bool(const QString&)> _openUrl;
    QPointer<AppSettings> _settings;
    int _index = 0;
    bool _updateDismissed = false;
    bool _started = false;
};
