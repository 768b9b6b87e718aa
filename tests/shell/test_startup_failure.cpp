// A start that cannot load the settings (no credential store, or one that
// never answers) ends in a window that says why and what to do, never in a
// silent wait; closing the window ends the program.
#include "app_start.h"
#include "item_search.h"
#include "platform/password_vault.h"
#include "run_settings.h"
#include "relay/settings_store.h"
#include "shell/startup_failure.h"

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// A credential store that takes the question and never answers (a Secret
// Service waiting for a prompt that nobody sees).
class SilentVault final : public PasswordVault {
public:
    void read(ResultCallback<std::optional<QString>>) override {}
    void write(const QString&, ResultCallback<std::monostate>) override {}
    void remove(ResultCallback<std::monostate>) override {}
};

std::unique_ptr<MemorySettingsStore> storeWithUser()
{
    auto store = std::make_unique<MemorySettingsStore>();
    store->values = {{QStringLiteral("url"), QStringLiteral("wss://relay.example/ws")},
                     {QStringLiteral("username"), QStringLiteral("ana")}};
    return store;
}

QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

}  // namespace

class StartupFailureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { remote::prepareApplication(); }
    void cleanup() { remote::RunSettings::useStoresForTesting({}); }

    void aStoreThatNeverAnswersEndsTheWaitWithAReason()
    {
        remote::RunSettings::useStoresForTesting(
            [] { return remote::RunSettings::Stores{storeWithUser(), std::make_unique<SilentVault>()}; });
        QString failure;
        QElapsedTimer waited;
        waited.start();
        const auto run = remote::RunSettings::load(&failure, std::chrono::milliseconds(300));
        QVERIFY(!run);
        QVERIFY2(waited.elapsed() < 10'000, "the start waited far past its limit");
        QVERIFY2(failure.contains(QStringLiteral("ne javlja")), qPrintable(failure));
        // The advice is the credential store's.
        QVERIFY(remote::startupRemedy(failure).contains(QStringLiteral("Secret Service")));
    }

    void aFailingStoreEndsTheStartWithItsText()
    {
        remote::RunSettings::useStoresForTesting([] {
            auto vault = std::make_unique<MemoryVault>();
            vault->failReads = true;
            return remote::RunSettings::Stores{storeWithUser(), std::move(vault)};
        });
        QString failure;
        QVERIFY(!remote::RunSettings::load(&failure));
        QVERIFY2(failure.startsWith(QStringLiteral("lozinka se ne može pročitati")), qPrintable(failure));
    }

    void theWindowSaysWhatIsMissingAndClosingItEndsTheProgram()
    {
        const QString failure =
            QStringLiteral("lozinka se ne može pročitati iz zaštićenog skladišta: Could not connect: No such file or directory");
        QQmlApplicationEngine engine;
        QVERIFY(remote::showStartupFailure(engine, failure));
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* root = window->contentItem();

        QCOMPARE(findItem(root, QStringLiteral("failureText"))->property("text").toString(),
                 QStringLiteral("Razlog: ") + failure);
        QCOMPARE(findItem(root, QStringLiteral("remedyText"))->property("text").toString(),
                 remote::startupRemedy(failure));

        // The icon sits beside the headline, and every text and the button lie
        // inside the window.
        const QRectF icon = sceneRect(findItem(root, QStringLiteral("headlineIcon")));
        const QRectF headline = sceneRect(findItem(root, QStringLiteral("headline")));
        QVERIFY2(icon.top() < headline.bottom() && headline.top() < icon.bottom(), "icon not beside the headline");
        const QRectF inside(0, 0, window->width(), window->height());
        for (const char* name : {"headline", "failureText", "remedyText", "closeButton"})
            QVERIFY2(inside.contains(sceneRect(findItem(root, QLatin1String(name)))), name);

        // The start runs the window in the application's own loop; a click
        // on "Zatvori" ends that loop (and with it the program, exit code 1).
        QQuickItem* close = findItem(root, QStringLiteral("closeButton"));
        QTimer::singleShot(0, window, [window, close] {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                              close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        });
        QTimer::singleShot(10'000, qGuiApp, [] { QGuiApplication::exit(2); });
        QCOMPARE(QGuiApplication::exec(), 0);
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(StartupFailureTest)
#include "test_startup_failure.moc"
