#pragma once
// The three connection settings of the console: relay address, technician's
// user name and password. One instance is loaded at start-up and shared by the
// home shell (which connects with it) and the settings page (which edits and
// saves it).
//
// Plain values live in the per-user settings store under "url" and
// "username" (older installations wrote "technician", which is still read but
// never written or removed). The password lives only in the protected vault;
// a clear-text "password" left in the plain store by an earlier version is
// read as the password and moved into the vault at the next save().

#include "core/result.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <variant>

class PasswordVault;
class SettingsStore;

class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Loaded once at start-up and shared")
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed)
    Q_PROPERTY(QString defaultUrl READ defaultUrl CONSTANT)

public:
    using LoadCallback = std::function<void(Result<std::unique_ptr<AppSettings>>)>;

    // An unsaved record with all three fields empty, bound to its stores
    // (which must outlive it). The application gets its instance from load().
    AppSettings(SettingsStore& store, PasswordVault& vault, QObject* parent = nullptr);
    ~AppSettings() override;

    // Reads the three values and completes (never inside the call) with a
    // new instance bound to `store` and `vault`, or with the first failure.
    static void load(SettingsStore& store, PasswordVault& vault, LoadCallback done);

    // Writes "url", "username", then the password, in that order, each once
    // the previous one has completed; completes after the last, or with the
    // first failure (later writes are then not attempted). Values are saved
    // exactly as they stand. Completes only while this instance is alive.
    void save(ResultCallback<std::monostate> done);

    // The relay address of a fresh installation (a build setting).
    static QString defaultUrl();

    const QString& url() const { return _url; }
    const QString& username() const { return _username; }
    const QString& password() const { return _password; }
    void setUrl(const QString& value);
    void setUsername(const QString& value);
    void setPassword(const QString& value);

    // True when all three are non-empty; blanks count as content.
    bool isComplete() const;

signals:
    void changed();

private:
    void _set(QString& field, const QString& value);
    void _savePassword(ResultCallback<std::monostate> done);

    SettingsStore& _store;
    PasswordVault& _vault;
    QString _url;
    QString _username;
    QString _password;
    // A clear-text "password" is still in the plain store (read at load, or
    // left there by a save whose removal failed); save() removes it.
    bool _plainPasswordStored = false;
};
