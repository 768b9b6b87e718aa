#pragma once
// The settings of one run of the console, loaded by either host before the
// QML engine draws anything, together with the stores behind them (which
// must outlive the settings).

#include <QString>
#include <QVariant>

#include <chrono>

#include <functional>
#include <memory>

class AppSettings;
class PasswordVault;
class SettingsStore;

namespace remote {

class RunSettings {
public:
    struct Stores {
        std::unique_ptr<SettingsStore> store;
        std::unique_ptr<PasswordVault> vault;
    };

    // A credential store that has not answered by then is taken as missing
    // (a Secret Service that waits for a prompt nobody can see would
    // otherwise hold the start for ever).
    static constexpr std::chrono::milliseconds kStoreLimit{15'000};

    // Loads the settings from the user's stores (QSettings and the system's
    // credential store), waiting in a local event loop at most `limit`. Null
    // when the load fails, after one line on stderr; `failure` then gets the
    // text (which never holds the password). Call once the QGuiApplication
    // has its names.
    static std::unique_ptr<RunSettings> load(QString* failure = nullptr,
                                             std::chrono::milliseconds limit = kStoreLimit);

    // Tests of the hosts load from these stores instead (an empty function
    // restores the user's own).
    static void useStoresForTesting(std::function<Stores()> makeStores);

    ~RunSettings();
    AppSettings& settings() const { return *_settings; }

private:
    RunSettings() = default;
    Stores _stores;
    std::unique_ptr<AppSettings> _settings;
};

}  // namespace remote
