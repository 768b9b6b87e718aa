#include "relay/settings.h"

#include "platform/password_vault.h"
#include "relay/settings_store.h"

#include <QCoreApplication>
#include <QPointer>

#include <optional>
#include <utility>

namespace {

const QString kUrl = QStringLiteral("url");
const QString kUsername = QStringLiteral("username");
const QString kTechnician = QStringLiteral("technician");  // older name of "username", read only
const QString kPassword = QStringLiteral("password");       // clear text of earlier versions

// Runs `f` on a later turn of the event loop, so that a completion is never
// delivered inside the call that started it.
void post(std::function<void()> f)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

}  // namespace

AppSettings::AppSettings(SettingsStore& store, PasswordVault& vault, QObject* parent)
    : QObject(parent), _store(store), _vault(vault)
{
}

AppSettings::~AppSettings() = default;

QString AppSettings::defaultUrl()
{
    return QStringLiteral(REMOTE_DEFAULT_RELAY_URL);
}

bool AppSettings::isComplete() const
{
    return !_url.isEmpty() && !_username.isEmpty() && !_password.isEmpty();
}

void AppSettings::setUrl(const QString& value) { _set(_url, value); }
void AppSettings::setUsername(const QString& value) { _set(_username, value); }
void AppSettings::setPassword(const QString& value) { _set(_password, value); }

void AppSettings::_set(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void AppSettings::load(SettingsStore& store, PasswordVault& vault, LoadCallback done)
{
    auto fail = [&done](Failure failure) {
        post([done = std::move(done), failure = std::move(failure)] { done(failure); });
    };

    // Only an absent key takes the default; a stored empty text stays empty.
    auto url = store.read(kUrl);
    if (!url)
        return fail(url.failure());
    auto username = store.read(kUsername);
    if (!username)
        return fail(username.failure());
    if (!username.value()) {
        username = store.read(kTechnician);
        if (!username)
            return fail(username.failure());
    }
    auto plainPassword = store.read(kPassword);
    if (!plainPassword)
        return fail(plainPassword.failure());

    // std::function needs a copyable callable, so the new instance travels
    // in a shared holder until it is handed over.
    auto holder = std::make_shared<std::unique_ptr<AppSettings>>(std::make_unique<AppSettings>(store, vault));
    AppSettings& settings = **holder;
    settings._url = url.value().value_or(defaultUrl());
    settings._username = username.value().value_or(QString());

    // A clear-text password of an earlier version is still the password; the
    // vault is not asked, and the next save() moves it there.
    if (plainPassword.value()) {
        settings._password = *plainPassword.value();
        settings._plainPasswordStored = true;
        post([holder, done = std::move(done)] { done(std::move(*holder)); });
        return;
    }
    vault.read([holder, done = std::move(done)](Result<std::optional<QString>> password) {
        if (!password)
            return done(password.failure());
        (*holder)->_password = password.value().value_or(QString());
        done(std::move(*holder));
    });
}

void AppSettings::save(ResultCallback<std::monostate> done)
{
    // Plain values first, in their fixed order; each write is complete
    // (flushed) when it returns.
    for (const auto& [key, value] : {std::pair{kUrl, _url}, std::pair{kUsername, _username}}) {
        auto written = _store.write(key, value);
        if (!written) {
            post([done = std::move(done), failure = written.failure()] { done(failure); });
            return;
        }
    }
    _savePassword(std::move(done));
}

void AppSettings::_savePassword(ResultCallback<std::monostate> done)
{
    QPointer<AppSettings> self(this);
    // Once the vault holds the password, a clear-text copy left by an earlier
    // version is removed from the plain store.
    auto afterVault = [self, done](Result<std::monostate> stored) {
        if (!self)
            return;
        if (!stored)
            return done(stored.failure());
        if (self->_plainPasswordStored) {
            auto removed = self->_store.remove(kPassword);
            if (!removed)
                return done(removed.failure());
            self->_plainPasswordStored = false;
        }
        done(std::monostate());
    };
    // An empty password is kept as "no entry" rather than an empty secret.
    if (_password.isEmpty())
        _vault.remove(std::move(afterVault));
    else
        _vault.write(_password, std::move(afterVault));
}
