// The stored settings: defaults and the older user-name key, byte-exact round
// trips through the real QSettings file, the move of a clear-text password
// into the vault, and failures that reach the caller without the secret.

#include "await_result.h"
#include "platform/password_vault.h"
#include "relay/settings.h"
#include "relay/settings_store.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <optional>

using Values = std::map<QString, QString>;
// Test columns of these types travel inside a QVariant, so both must be known to the meta-type
// system before addColumn and QFETCH can use them. The map needs its alias because the macro would
// split std::map<QString, QString> at the comma.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Loaded = Result<std::unique_ptr<AppSettings>>;

// Turns the callback form of AppSettings::load into a value the tests can look at in a straight
// line. Two layers come back: the optional must be checked first, then the Result inside it, which
// holds either the settings or the failure.
std::optional<Loaded> load(SettingsStore& store, PasswordVault& vault)
{
    return awaitResult<std::unique_ptr<AppSettings>>(
        [&](ResultCallback<std::unique_ptr<AppSettings>> done) { AppSettings::load(store, vault, done); });
}

// The settings object must stay alive until this returns, because a save whose AppSettings is
// destroyed midway never calls back.
std::optional<Result<std::monostate>> save(AppSettings& settings)
{
    return awaitResult<std::monostate>([&](ResultCallback<std::monostate> done) { settings.save(done); });
}

// A store and a vault that write down, in order, every change asked of them.
struct Journal {
    // One list serves both the store and the vault, so the order of steps between the two can be
    // compared, not just the order within one of them.
    QStringList entries;
};

// Reads go through unrecorded, so loading leaves the journal empty and a test can compare the
// steps of a save alone. An entry is added before the call is passed on, so it marks an attempt
// whatever its result.
class JournalStore final : public SettingsStore {
public:
    explicit JournalStore(Journal& journal) : _journal(journal) {}
    Result<std::optional<QString>> read(const QString& key) override { return inner.read(key); }
    Result<std::monostate> write(const QString& key, const QString& value) override
    {
        _journal.entries << QStringLiteral("store write ") + key;
        return inner.write(key, value);
    }
    Result<std::monostate> remove(const QString& key) override
    {
        _journal.entries << QStringLiteral("store remove ") + key;
        return inner.remove(key);
    }
    // Public so that a test can seed or inspect the values directly, without leaving an entry in
    // the journal.
    MemorySettingsStore inner;

private:
    // Held by reference, so the journal must be declared before the store and the vault that write
    // into it.
    Journal& _journal;
};

class JournalVault final : public PasswordVault {
public:
    explicit JournalVault(Journal& journal) : _journal(journal) {}
    void read(ResultCallback<std::optional<QString>> done) override { inner.read(std::move(done)); }
    // Leaves two entries, one when the write is asked for and one when it has finished, so that a
    // step taken too early would show up between them.
    void write(const QString& password, ResultCallback<std::monostate> done) override
    {
        _journal.entries << QStringLiteral("vault write");
        inner.write(password, [this, done](Result<std::monostate> r) {
            // Recorded before the result is passed on. The settings continue from inside done, so
            // the other way round "store remove password" would be listed ahead of the vault write
            // that allowed it.
            _journal.entries << QStringLiteral("vault write done");
            done(std::move(r));
        });
    }
    // Recorded in two entries like a write. Saving a non-empty password must leave neither of them
    // in the journal.
    void remove(ResultCallback<std::monostate> done) override
    {
        _journal.entries << QStringLiteral("vault remove");
        inner.remove([this, done](Result<std::monostate> r) {
            _journal.entries << QStringLiteral("vault remove done");
            done(std::move(r));
        });
    }
    MemoryVault inner;

private:
    Journal& _journal;
};

}  // namespace

// The class has no fields: every test builds its own store and vault, so the tests can run alone
// or in any order.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void loadReadsKeysAndDefaults_data();
    void loadReadsKeysAndDefaults();
    void isCompleteAndChangeNotice();
    void roundTripIsByteExact_data();
    void roundTripIsByteExact();
    void saveWritesInOrderAndCompletesLast();
    void clearTextPasswordMovesToVault();
    void emptyPasswordLeavesNoVaultEntry();
    void failuresReachTheCaller_data();
    void failuresReachTheCaller();
    void unwritableSettingsFileFailsTheSave();
    void saveOutlivedByItsCallerIsSilent();
};

// Each row gives what the store and the vault hold and what load() must make of it. A missing url
// becomes the default, while a missing name or password becomes empty.
void TestSettings::loadReadsKeysAndDefaults_data()
{
    QTest::addColumn<Values>("stored");
    QTest::addColumn<std::optional<QString>>("vaulted");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("complete");

    const QString def = AppSettings::defaultUrl();
    const std::optional<QString> none;
    QTest::newRow("empty store") << Values{} << none << def << "" << "" << false;
    QTest::newRow("only the older technician key")
        << Values{{"technician", "ana"}} << none << def << "ana" << "" << false;
    QTest::newRow("username wins over technician")
        << Values{{"username", "marko"}, {"technician", "ana"}} << none << def << "marko" << "" << false;
    // The presence of the key decides, not its content: an empty "username" still hides "ana" and
    // leaves the settings incomplete.
    QTest::newRow("empty username still wins")
        << Values{{"username", ""}, {"technician", "ana"}} << none << def << "" << "" << false;
    // The default url stands in for a missing key alone. Here the key exists and is empty, so the
    // url stays "" and the settings are incomplete despite a name and a password.
    QTest::newRow("stored empty url stays empty")
        << Values{{"url", ""}, {"username", "marko"}} << std::optional<QString>("tajna") << ""
        << "marko" << "tajna" << false;
    QTest::newRow("all three")
        << Values{{"url", "ws://10.0.0.5:8080"}, {"username", "marko"}} << std::optional<QString>("tajna")
        << "ws://10.0.0.5:8080" << "marko" << "tajna" << true;
    // Completeness tests for emptiness without trimming, so a single space in each of the three
    // values gives true.
    QTest::newRow("blanks count as content")
        << Values{{"url", " "}, {"username", " "}} << std::optional<QString>(" ") << " " << " " << " " << true;
    // An empty vault entry ends up the same as no entry: the password is "" and the settings are
    // incomplete, although the url and the name are there.
    QTest::newRow("empty password in the vault")
        << Values{{"username", "marko"}} << std::optional<QString>("") << def << "marko" << "" << false;
    QTest::newRow("clear-text password of an earlier version")
        << Values{{"username", "marko"}, {"password", "stara"}} << none << def << "marko" << "stara" << true;
    QTest::newRow("clear-text password wins over the vault")
        << Values{{"username", "marko"}, {"password", "stara"}} << std::optional<QString>("nova") << def
        << "marko" << "stara" << true;
}

void TestSettings::loadReadsKeysAndDefaults()
{
    QFETCH(Values, stored);
    QFETCH(std::optional<QString>, vaulted);

    MemorySettingsStore store;
    store.values = stored;
    MemoryVault vault;
    vault.stored = vaulted;

    bool calledInside = false;
    // This first load checks nothing but the timing. Its callback may still arrive during the
    // second load below, so the flag it captures by reference has to live to the end of the test.
    AppSettings::load(store, vault, [&](Loaded) { calledInside = true; });
    QVERIFY2(!calledInside, "load() completed inside the call");

    auto loaded = load(store, vault);
    QVERIFY(loaded && loaded->ok());
    const AppSettings& s = *loaded->value();
    // QTEST compares with the column of that name in the current row, so the names here must match
    // those in the data function.
    QTEST(s.url(), "url");
    QTEST(s.username(), "username");
    QTEST(s.password(), "password");
    QTEST(s.isComplete(), "complete");
    // Loading never writes.
    QCOMPARE(store.values, stored);
    QCOMPARE(vault.stored, vaulted);
}

void TestSettings::isCompleteAndChangeNotice()
{
    MemorySettingsStore store;
    MemoryVault vault;
    // Built directly instead of through load(), so the url starts out empty and not at the
    // default.
    AppSettings s(store, vault);
    QSignalSpy changed(&s, &AppSettings::changed);

    QVERIFY(!s.isComplete());
    s.setUrl("wss://x");
    s.setUsername("marko");
    QVERIFY(!s.isComplete());
    s.setPassword("p");
    QVERIFY(s.isComplete());
    // One notice for each setter that changed a value: url, username and password make 3.
    QCOMPARE(changed.count(), 3);

    s.setPassword("p");  // same value: no notice
    QCOMPARE(changed.count(), 3);
    // Properties are looked up by name at run time, so a renamed one would still compile and show
    // up here. A write through a property must give notice like the setter: clearing "marko"
    // brings the count from 3 to 4.
    QCOMPARE(s.property("isComplete").toBool(), true);
    s.setProperty("username", QString());
    QCOMPARE(changed.count(), 4);
    QCOMPARE(s.property("isComplete").toBool(), false);
    QCOMPARE(s.property("defaultUrl").toString(), AppSettings::defaultUrl());
}

// The url and the username pass through the INI file, the password through the vault. The rows
// therefore put quotes, backslashes, separators, line breaks and outer blanks into the first two
// as well.
void TestSettings::roundTripIsByteExact_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");

    QTest::newRow("plain") << "wss://relay.example.rs/ws" << "marko" << "tajna";
    QTest::newRow("blanks kept") << "  ws://10.0.0.5:8080  " << " Marko Marković " << "  lozinka sa razmacima  ";
    QTest::newRow("all empty") << "" << "" << "";
    QTest::newRow("letters and symbols")
        << "wss://čćšžđ.example/ws?a=1;b=2,c" << "Đorđe \"Ćira\" Šćekić\\#1" << "=;,#\"\\@Variant(x) 🙂";
    QTest::newRow("line breaks and tabs") << "ws://a\tb" << "prvi\nred" << "\r\n\t";
}

void TestSettings::roundTripIsByteExact()
{
    QFETCH(QString, url);
    QFETCH(QString, username);
    QFETCH(QString, password);

    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    MemoryVault vault;
    {
        QSettingsStore store(file);
        AppSettings s(store, vault);
        s.setUrl(url);
        s.setUsername(username);
        s.setPassword(password);
        auto saved = save(s);
        QVERIFY(saved && saved->ok());
    }
    // A fresh store reads the file anew.
    QSettingsStore store(file);
    auto loaded = load(store, vault);
    QVERIFY(loaded && loaded->ok());
    QCOMPARE(loaded->value()->url(), url);
    QCOMPARE(loaded->value()->username(), username);
    QCOMPARE(loaded->value()->password(), password);
    // The password must not be in the file under its old key, whatever the row.
    QVERIFY(!store.read("password").value());
}

void TestSettings::saveWritesInOrderAndCompletesLast()
{
    Journal journal;
    JournalStore store(journal);
    JournalVault vault(journal);
    // Seeds both older keys: "technician" must survive the save untouched, and "password" must
    // disappear once the vault has the new one.
    store.inner.values = {{"technician", "ana"}, {"password", "stara"}};

    auto loaded = load(store, vault);
    QVERIFY(loaded && loaded->ok());
    AppSettings& s = *loaded->value();
    s.setUrl("wss://x");
    s.setUsername("marko");
    s.setPassword("nova");

    bool completed = false;
    s.save([&](Result<std::monostate> r) {
        // A failed QVERIFY leaves just this lambda, so completed stays false and the wait below
        // fails too.
        QVERIFY(r.ok());
        journal.entries << "completed";
        completed = true;
    });
    // The plain values are written at once; the vault still works.
    QCOMPARE(journal.entries, QStringList({"store write url", "store write username", "vault write"}));
    QTRY_VERIFY(completed);
    // The clear text is removed after the vault reports success, so a failure between the two
    // steps still leaves the password in one of them. The caller hears last, when nothing remains
    // to be done.
    QCOMPARE(journal.entries,
             QStringList({"store write url", "store write username", "vault write", "vault write done",
                          "store remove password", "completed"}));
    // The older key is neither written nor removed.
    QCOMPARE(store.inner.values,
             (Values{{"url", "wss://x"}, {"username", "marko"}, {"technician", "ana"}}));
    QCOMPARE(vault.inner.stored, std::optional<QString>("nova"));
}

void TestSettings::clearTextPasswordMovesToVault()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.ini");
    {
        QSettings legacy(file, QSettings::IniFormat);
        legacy.setValue("url", "ws://stari:8080");
        legacy.setValue("technician", "ana");
        legacy.setValue("password", "  stara lozinka ");
    }
    MemoryVault vault;
    QSettingsStore store(file);

    auto first = load(store, vault);
    QVERIFY(first && first->ok());
    QCOMPARE(first->value()->password(), "  stara lozinka ");
    QVERIFY(first->value()->isComplete());
    // With a clear-text password in the store, the vault is not asked at all.
    QCOMPARE(vault.reads, 0);

    // Saving unchanged values moves the password and drops the clear text.
    auto saved = save(*first->value());
    QVERIFY(saved && saved->ok());
    QCOMPARE(vault.stored, std::optional<QString>("  stara lozinka "));
    QVERIFY(!store.read("password").value());
    QCOMPARE(store.read("technician").value(), std::optional<QString>("ana"));
    // Looks at the bytes on disk, since a missing key alone would not prove the text is gone. The
    // url holds "stari", not "stara", so it cannot trip the search.
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("stara"));

    // From now on the password comes from the vault.
    auto second = load(store, vault);
    QVERIFY(second && second->ok());
    QCOMPARE(second->value()->password(), "  stara lozinka ");
    QCOMPARE(second->value()->username(), "ana");
    // One read in total: the first load made none, and this one found no clear text.
    QCOMPARE(vault.reads, 1);

    // A later save writes the vault only.
    auto again = save(*second->value());
    QVERIFY(again && again->ok());
    // Every save writes the password again even when it is unchanged, so two saves make 2 writes.
    QCOMPARE(vault.writes, 2);
    QCOMPARE(vault.removals, 0);
}

void TestSettings::emptyPasswordLeavesNoVaultEntry()
{
    MemorySettingsStore store;
    MemoryVault vault;
    // An entry from before, which the save has to clear. The settings are not loaded, so their own
    // password is still empty.
    vault.stored = "stara";
    AppSettings s(store, vault);
    s.setUsername("marko");
    auto saved = save(s);
    QVERIFY(saved && saved->ok());
    QVERIFY(!vault.stored);
    // An empty password is removed from the vault, not written as an empty entry.
    QCOMPARE(vault.writes, 0);

    auto loaded = load(store, vault);
    QVERIFY(loaded && loaded->ok());
    QCOMPARE(loaded->value()->password(), "");
    QCOMPARE(loaded->value()->url(), "");  // saved empty, not the default
}

void TestSettings::failuresReachTheCaller_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("duringLoad");
    // Compared as the beginning of the failure text, so details may follow it.
    QTest::addColumn<QString>("expected");

    QTest::newRow("store read") << "store" << true << "podešavanja se ne mogu pročitati";
    QTest::newRow("vault read") << "vault" << true << "lozinka se ne može pročitati";
    QTest::newRow("store write") << "store" << false << "podešavanja se ne mogu sačuvati";
    QTest::newRow("vault write") << "vault" << false << "lozinka se ne može sačuvati";
}

void TestSettings::failuresReachTheCaller()
{
    QFETCH(QString, failing);
    QFETCH(bool, duringLoad);
    QFETCH(QString, expected);

    const QString secret = QStringLiteral("Tajna-123");
    MemorySettingsStore store;
    // No "password" key at this point: with one, load() would skip the vault and the "vault read"
    // row would have no failure to report.
    store.values = {{"url", "wss://x"}, {"username", "marko"}};
    MemoryVault vault;
    vault.stored = secret;

    if (duringLoad) {
        store.failReads = failing == "store";
        vault.failReads = failing == "vault";
        auto loaded = load(store, vault);
        QVERIFY(loaded);
        QVERIFY(!loaded->ok());
        QVERIFY2(loaded->failure().text().startsWith(expected), qPrintable(loaded->failure().text()));
        QVERIFY(!loaded->failure().text().contains(secret));
        return;
    }

    // A clear-text password waits to be moved; a failed save keeps it.
    store.values["password"] = secret;
    auto loaded = load(store, vault);
    QVERIFY(loaded && loaded->ok());
    AppSettings& s = *loaded->value();
    s.setUsername("nov");
    // Switched on after the load, so that the save is what meets the failure. The row names one
    // side, and the other keeps working.
    store.failWrites = failing == "store";
    vault.failWrites = failing == "vault";
    // Emptied so that the secret found in the vault at the end can only have come from the save.
    vault.stored.reset();

    auto saved = save(s);
    QVERIFY(saved);
    QVERIFY(!saved->ok());
    QVERIFY2(saved->failure().text().startsWith(expected), qPrintable(saved->failure().text()));
    QVERIFY(!saved->failure().text().contains(secret));
    QCOMPARE(store.values["password"], secret);
    // The plain values go first, so a failing store gives 0 vault writes. A failing vault gives 1,
    // because the attempt itself is counted.
    QCOMPARE(vault.writes, failing == "store" ? 0 : 1);  // nothing after a failed step

    // Once the fault is gone the same instance finishes the move.
    store.failWrites = vault.failWrites = false;
    saved = save(s);
    QVERIFY(saved && saved->ok());
    QVERIFY(!store.values.count("password"));
    QCOMPARE(vault.stored, std::optional<QString>(secret));
    QCOMPARE(store.values["username"], "nov");
}

void TestSettings::unwritableSettingsFileFailsTheSave()
{
    // The settings file's folder is a plain file: no write can succeed, even
    // for a privileged user.
    QTemporaryDir dir;
    const QString blocker = dir.filePath("not-a-folder");
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QSettingsStore store(blocker + "/settings.ini");
    MemoryVault vault;
    AppSettings s(store, vault);
    s.setUrl("wss://x");
    s.setPassword("Tajna-123");
    auto saved = save(s);
    QVERIFY(saved);
    QVERIFY(!saved->ok());
    QVERIFY2(saved->failure().text().startsWith("podešavanja se ne mogu sačuvati"),
             qPrintable(saved->failure().text()));
    QVERIFY(!saved->failure().text().contains("Tajna"));
    // The store failed first, so the password never got as far as the vault.
    QCOMPARE(vault.writes, 0);
}

void TestSettings::saveOutlivedByItsCallerIsSilent()
{
    MemorySettingsStore store;
    store.values["password"] = "stara";
    MemoryVault vault;
    auto loaded = load(store, vault);
    QVERIFY(loaded && loaded->ok());
    // Takes ownership out of the result, so that the reset below really destroys the settings.
    std::unique_ptr<AppSettings> s = loaded->take();

    bool called = false;
    s->save([&](Result<std::monostate>) { called = true; });
    s.reset();  // the page went away while the vault was still writing
    // Gives the pending vault write turns of the event loop in which to finish. The store, the
    // vault and the flag are still alive, so a late callback would be seen here.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!called);
    // Removing the clear text is a step of the settings object after the vault has answered. With
    // that object gone the key stays, and the password is not lost.
    QCOMPARE(store.values.count("password"), size_t(1));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
