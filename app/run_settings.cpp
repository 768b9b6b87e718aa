#include "run_settings.h"

#include "platform/password_vault.h"
#include "settings.h"
#include "settings_store.h"

#include <QEventLoop>

#include <cstdio>
#include <optional>

namespace remote {

namespace {

std::function<RunSettings::Stores()>& storesForTesting()
{
    static std::function<RunSettings::Stores()> make;
    return make;
}

}  // namespace

RunSettings::~RunSettings() = default;

void RunSettings::useStoresForTesting(std::function<Stores()> makeStores)
{
    storesForTesting() = std::move(makeStores);
}

std::unique_ptr<RunSettings> RunSettings::load()
{
    std::unique_ptr<RunSettings> run(new RunSettings);
    if (storesForTesting())
        run->_stores = storesForTesting()();
    else
        run->_stores = {std::make_unique<QSettingsStore>(), std::make_unique<KeychainVault>()};

    // load() completes on a later turn of the event loop, never inside the call.
    std::optional<Result<std::unique_ptr<AppSettings>>> loaded;
    QEventLoop loop;
    AppSettings::load(*run->_stores.store, *run->_stores.vault,
                      [&](Result<std::unique_ptr<AppSettings>> result) {
                          loaded.emplace(std::move(result));
                          loop.quit();
                      });
    if (!loaded)
        loop.exec();
    if (!loaded->ok()) {
        std::fprintf(stderr, "Remote Kalmeno: %s\n", qPrintable(loaded->failure().text()));
        return nullptr;
    }
    run->_settings = loaded->take();
    return run;
}

}  // namespace remote
