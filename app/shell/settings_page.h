#pragma once
// View model of SettingsPage.qml: the three editors, their checks (only when
// saving), saving into the shared AppSettings and the texts of the page.

#include "core/relay_types.h"

#include "relay/relay_client.h"

#include "relay/settings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>


class SettingsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppSettings* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(QString user MEMBER _user NOTIFY fieldsChanged)
    Q_PROPERTY(QString url MEMBER _url NOTIFY fieldsChanged)
    Q_PROPERTY(QString password MEMBER _password NOTIFY fieldsChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY errorsChanged)
    Q_PROPERTY(QString urlError READ urlError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(QString title READ title NOTIFY settingsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY settingsChanged)
    Q_PROPERTY(bool canDisconnect READ canDisconnect NOTIFY relayStateChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    explicit SettingsPageModel(QObject* parent = nullptr);

    // "Obavezno polje" when empty after trimming.
    static std::optional<QString> _required(const QString& text);
    // _required, then a ws:// or wss:// URI.
    static std::optional<QString> _checkAddress(const QString& text);

    AppSettings* settings() const { return _settings; }
    void setSettings(AppSettings* settings);
    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    QString userError() const { return _userError; }
    QString urlError() const { return _urlError; }
    QString passwordError() const { return _passwordError; }
    bool showPassword() const { return _showPassword; }
    void setShowPassword(bool show);
    QString title() const;
    QString subtitle() const;
    bool canDisconnect() const;
    QString versionText() const;

    // Puts the build's default relay address into the address field.
    Q_INVOKABLE void useDefaultUrl();
    Q_INVOKABLE void disconnectRelay();
    // Checks the three fields; when all pass, stores them (address and user
    // trimmed, the password as typed), saves and emits saved().
    Q_INVOKABLE bool save();

signals:
    void settingsChanged();
    void relayChanged();
    void relayStateChanged();
    void fieldsChanged();
    void errorsChanged();
    void showPasswordChanged();
    // Run the after-save action (the shell reconnects and shows the devices).
    void saved();

private:
    QPointer<AppSettings> _settings;
    QPointer<RelayClient> _relay;
    QString _user;
    QString _url;
    QString _password;
    QString _userError;
    QString _urlError;
    QString _passwordError;
    bool _showPassword = false;
};
