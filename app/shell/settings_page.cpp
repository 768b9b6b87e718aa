/*
 * Keeps editable copies of the username, address and password apart from the stored settings:
 * setSettings fills them, the editors change them, and save checks them and writes them back.
 * Error texts change only in save, so they stay while the user types. The relay is merely watched
 * and disconnected here.
 */
#include "shell/settings_page.h"

#include "relay/relay_client.h"
#include "relay/settings.h"
#include "core/version.h"

#include <QUrl>

SettingsPageModel::SettingsPageModel(QObject* parent) : QObject(parent) {}

std::optional<QString> SettingsPageModel::_required(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Obavezno polje");
    return std::nullopt;
}

std::optional<QString> SettingsPageModel::_checkAddress(const QString& text)
{
    if (auto missing = _required(text))
        return missing;
    // Only the scheme is checked; host, port and path are the connection's business.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
        return QStringLiteral("Adresa počinje sa ws:// ili wss://");
    return std::nullopt;
}

void SettingsPageModel::setSettings(AppSettings* settings)
{
    if (_settings == settings)
        return;
    _settings = settings;
    // With null settings the fields keep their text, but title and subtitle still change.
    if (_settings) {
        // The editors start from the stored values and then keep what was typed.
        _user = _settings->username();
        _url = _settings->url();
        _password = _settings->password();
        emit fieldsChanged();
    }
    emit settingsChanged();
}

void SettingsPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    // Without this the old relay's changes would still raise relayStateChanged after the swap.
    if (_relay)
        QObject::disconnect(_relay, nullptr, this, nullptr);
    _relay = relay;
    if (_relay)
        connect(_relay, &RelayClient::changed, this, &SettingsPageModel::relayStateChanged);
    emit relayChanged();
    // canDisconnect depends on the relay but notifies through this signal, so a swap must emit it
    // too.
    emit relayStateChanged();
}

void SettingsPageModel::setShowPassword(bool show)
{
    if (_showPassword == show)
        return;
    _showPassword = show;
    emit showPasswordChanged();
}

QString SettingsPageModel::title() const
{
    return _settings && _settings->isComplete() ? QStringLiteral("Podešavanja") : QStringLiteral("Dobro došao");
}

QString SettingsPageModel::subtitle() const
{
    return _settings && _settings->isComplete()
               ? QStringLiteral("Veza sa relay serverom")
               : QStringLiteral("Unesi podatke za povezivanje na server za daljinsku podršku");
}

bool SettingsPageModel::canDisconnect() const
{
    return _relay && _relay->state() != RelayState::disconnected;
}

QString SettingsPageModel::versionText() const
{
    return QStringLiteral("Remote Kalmeno ") + appVersionText();
}

void SettingsPageModel::useDefaultUrl()
{
    _url = AppSettings::defaultUrl();
    emit fieldsChanged();
}

void SettingsPageModel::disconnectRelay()
{
    if (_relay)
        _relay->disconnect();
}

bool SettingsPageModel::save()
{
    // All three checks run before the return, so one save marks every bad field; a passed check
    // yields an empty string, which clears an earlier error.
    _userError = _required(_user).value_or(QString());
    _urlError = _checkAddress(_url).value_or(QString());
    _passwordError = _required(_password).value_or(QString());
    emit errorsChanged();
    if (!_userError.isEmpty() || !_urlError.isEmpty() || !_passwordError.isEmpty() || !_settings)
        return false;
    _settings->setUrl(_url.trimmed());
    _settings->setPassword(_password);
    _settings->setUsername(_user.trimmed());
    // A failed save keeps the page as it is; the entries stay.
    _settings->save([self = QPointer<SettingsPageModel>(this)](Result<std::monostate> result) {
        // The result may arrive after the model is destroyed, hence the guarded pointer.
        if (!self || !result)
            return;
        emit self->settingsChanged();
        emit self->saved();
    });
    // True means the checks passed and the save was requested; success is told by saved() alone.
    return true;
}
