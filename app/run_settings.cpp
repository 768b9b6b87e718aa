#include "run_settings.h"

#include "platform/password_vault.h"
#include "relay/settings.h"
#include "relay/settings_store.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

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

std::unique_ptr<RunSettings> RunSettings::load(QString* failure, std::chrono::milliseconds limit)
{
    std::unique_ptr<RunSettings> run(new RunSettings);
    if (storesForTesting())
        run->_stores = storesForTesting()();
    else
        run->_stores = {std::make_unique<QSettingsStore>(), std::make_unique<KeychainVault>()};

    // load() completes on a later turn of the event loop, never inside the
    // call. The outcome lives in a shared holder: a store that answers after
    // the limit finds it still there (and nobody waiting).
    using Outcome = std::optional<Result<std::unique_ptr<AppSettings>>>;
    auto loaded = std::make_shared<Outcome>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    AppSettings::load(*run->_stores.store, *run->_stores.vault,
                      [loaded, waiting](Result<std::unique_ptr<AppSettings>> result) {
                          loaded->emplace(std::move(result));
                          if (waiting)
                              waiting->quit();
                      });
    if (!*loaded) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QString text;
    if (!*loaded)
        text = QStringLiteral("zaštićeno skladište lozinki se ne javlja ni posle %1 sekundi")
                   .arg(limit.count() / 1000);
    else if (!(*loaded)->ok())
        text = (*loaded)->failure().text();
    if (!text.isEmpty()) {
        std::fprintf(stderr, "Remote Kalmeno: %s\n", qPrintable(text));
        if (failure)
            *failure = text;
        // A late answer only fills the shared holder: the vault's jobs keep
        // no reference to the stores that go with `run` here.
        return nullptr;
    }
    run->_settings = (*loaded)->take();
    return run;
}

}  // namespace remote
