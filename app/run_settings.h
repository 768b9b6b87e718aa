#pragma once
// The settings of one run of the console, loaded by either host before the
// QML engine draws anything, together with the stores behind them (which
// must outlive the settings).

#include <QVariant>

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

    // Loads the settings from the user's stores (QSettings and the system's
    // credential store), waiting in a local event loop. Null when the load
    // fails, after one line on stderr (the failure text, which never holds
    // the password). Call once the QGuiApplication has its names.
    static std::unique_ptr<RunSettings> load();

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
