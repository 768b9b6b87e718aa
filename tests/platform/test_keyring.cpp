// The password vault against the real credential store (Secret Service on
// Linux). scripts/test runs this inside a private D-Bus session with an
// unlocked keyring and sets REMOTE_TEST_SESSION; there a missing service is a
// failure. Run by hand without any D-Bus session, the suite is skipped.

#include "await_result.h"
#include "platform/password_vault.h"
#include "relay/settings.h"
#include "relay/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

std::optional<Result<std::optional<QString>>> readFrom(PasswordVault& vault)
{
    return awaitResult<std::optional<QString>>(
        [&](ResultCallback<std::optional<QString>> done) { vault.read(done); });
}

std::optional<Result<std::monostate>> writeTo(PasswordVault& vault, const QString& password)
{
    return awaitResult<std::monostate>(
        [&](ResultCallback<std::monostate> done) { vault.write(password, done); });
}

std::optional<Result<std::monostate>> removeFrom(PasswordVault& vault)
{
    return awaitResult<std::monostate>([&](ResultCallback<std::monostate> done) { vault.remove(done); });
}

QByteArray failureOf(const auto& result)
{
    if (!result)
        return "no completion";
    return result->ok() ? QByteArray("ok") : result->failure().text().toUtf8();
}

}  // namespace

class TestKeyring : public QObject {
    Q_OBJECT

    // An entry of its own, so that a run on a developer's desktop never
    // touches the console's real password.
    const QString _service =
        QStringLiteral("Remote Kalmeno test %1").arg(QCoreApplication::applicationPid());

private slots:
    void initTestCase();
    void vaultRoundTrip();
    void settingsSaveAndLoadThroughKeyring();
    void cleanupTestCase();
};

void TestKeyring::initTestCase()
{
    const bool inTestSession = qEnvironmentVariableIsSet("REMOTE_TEST_SESSION");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        if (inTestSession)
            QFAIL("the test session has no D-Bus session bus (see scripts/lib/test-session)");
        QSKIP("no D-Bus session: run through scripts/test, which starts one with an unlocked keyring");
    }
    // The service must answer and take a secret; a missing or locked keyring
    // fails here, with the store's own reason.
    KeychainVault vault(_service);
    auto probe = writeTo(vault, QStringLiteral("probe"));
    QVERIFY2(probe && probe->ok(), failureOf(probe).constData());
    auto removed = removeFrom(vault);
    QVERIFY2(removed && removed->ok(), failureOf(removed).constData());
}

void TestKeyring::vaultRoundTrip()
{
    KeychainVault vault(_service);

    auto nothing = readFrom(vault);
    QVERIFY2(nothing && nothing->ok(), failureOf(nothing).constData());
    QCOMPARE(nothing->value(), std::nullopt);

    for (const QString& password : {QStringLiteral("  lozinka sa razmacima "), QStringLiteral("čćšžđ=;\"\\🙂\n")}) {
        auto written = writeTo(vault, password);
        QVERIFY2(written && written->ok(), failureOf(written).constData());
        auto read = readFrom(vault);
        QVERIFY2(read && read->ok(), failureOf(read).constData());
        QCOMPARE(read->value(), std::optional<QString>(password));
    }

    auto removed = removeFrom(vault);
    QVERIFY2(removed && removed->ok(), failureOf(removed).constData());
    auto gone = readFrom(vault);
    QVERIFY2(gone && gone->ok(), failureOf(gone).constData());
    QCOMPARE(gone->value(), std::nullopt);

    // Removing again is not an error.
    removed = removeFrom(vault);
    QVERIFY2(removed && removed->ok(), failureOf(removed).constData());
}

void TestKeyring::settingsSaveAndLoadThroughKeyring()
{
    // An installation of an earlier version: the password in clear text.
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    {
        QSettings legacy(file, QSettings::IniFormat);
        legacy.setValue("username", " marko ");
        legacy.setValue("password", " stara tajna ");
    }
    KeychainVault vault(_service);
    QSettingsStore store(file);

    auto first = awaitResult<std::unique_ptr<AppSettings>>(
        [&](ResultCallback<std::unique_ptr<AppSettings>> done) { AppSettings::load(store, vault, done); });
    QVERIFY2(first && first->ok(), failureOf(first).constData());
    AppSettings& s = *first->value();
    QCOMPARE(s.password(), " stara tajna ");
    s.setUrl("ws://127.0.0.1:8080");

    auto saved = awaitResult<std::monostate>([&](ResultCallback<std::monostate> done) { s.save(done); });
    QVERIFY2(saved && saved->ok(), failureOf(saved).constData());

    // The password left the file and is in the keyring.
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("tajna"));
    auto inVault = readFrom(vault);
    QVERIFY2(inVault && inVault->ok(), failureOf(inVault).constData());
    QCOMPARE(inVault->value(), std::optional<QString>(" stara tajna "));

    QSettingsStore fresh(file);
    auto second = awaitResult<std::unique_ptr<AppSettings>>(
        [&](ResultCallback<std::unique_ptr<AppSettings>> done) { AppSettings::load(fresh, vault, done); });
    QVERIFY2(second && second->ok(), failureOf(second).constData());
    QCOMPARE(second->value()->url(), "ws://127.0.0.1:8080");
    QCOMPARE(second->value()->username(), " marko ");
    QCOMPARE(second->value()->password(), " stara tajna ");
    QVERIFY(second->value()->isComplete());
}

void TestKeyring::cleanupTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    KeychainVault vault(_service);
    removeFrom(vault);
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "test_keyring.moc"
