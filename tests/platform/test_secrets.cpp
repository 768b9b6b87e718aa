// The password never lands in clear: the console's settings are saved and
// read back, and the console signs in to the relay simulator with them, in a
// child process that runs in a throw-away profile (home, configuration,
// cache and data folders) with every Qt debug category switched on. Then
// every file of that profile and everything the child wrote to stderr and
// stdout is searched for the password's bytes. Needs the test session's
// keyring (scripts/test); the entry is one of the test's own.
#include "await_result.h"
#include "platform/password_vault.h"
#include "relay/relay_client.h"
#include "relay_sim.h"
#include "run_settings.h"
#include "relay/settings.h"
#include "relay/settings_store.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// An ASCII core that any encoding of the whole password keeps readable, and
// letters beyond ASCII around it.
const QString kCore = QStringLiteral("N7q-kVx9-Zp2w");
const QString kPassword = QStringLiteral("šifra ") + kCore + QStringLiteral(" čćž");
const QString kService = QStringLiteral("Remote Kalmeno secrets test");

Q_LOGGING_CATEGORY(lcProbe, "remote.secretstest")

// The child: save, load again, sign in. Exit code 0 when all of it worked.
int runChild()
{
    QCoreApplication::setApplicationName(QStringLiteral("Remote Kalmeno"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kalmeno"));
    qCDebug(lcProbe) << "debug output is on";
    remote::RunSettings::useStoresForTesting([] {
        return remote::RunSettings::Stores{std::make_unique<QSettingsStore>(), std::make_unique<KeychainVault>(kService)};
    });

    RelaySimOptions options;
    options.user = QStringLiteral("tehničar");
    options.password = kPassword;
    options.devices = 3;
    options.streamFrames = false;
    RelaySim sim(options);
    if (!sim.listen())
        return 2;

    auto first = remote::RunSettings::load();
    if (!first)
        return 3;
    AppSettings& s = first->settings();
    s.setUrl(sim.url().toString());
    s.setUsername(options.user);
    s.setPassword(kPassword);
    auto saved = awaitResult<std::monostate>([&](ResultCallback<std::monostate> done) { s.save(done); });
    if (!saved || !saved->ok())
        return 4;

    auto again = remote::RunSettings::load();
    if (!again || again->settings().password() != kPassword)
        return 5;
    RelayClient client;
    client.connect(again->settings().url(), again->settings().username(), again->settings().password());
    if (!QTest::qWaitFor([&] { return client.state() == RelayState::authed; }, 20'000))
        return 6;
    client.disconnect();

    // The keyring entry is the test's own; it goes again.
    KeychainVault vault(kService);
    auto removed = awaitResult<std::monostate>([&](ResultCallback<std::monostate> done) { vault.remove(done); });
    return removed && removed->ok() ? 0 : 7;
}

// Where the password's bytes appear in `data`, or "" when nowhere.
QString encodingFound(const QByteArray& data)
{
    const QByteArray utf8 = kCore.toUtf8();
    const QByteArray utf16le(reinterpret_cast<const char*>(kCore.utf16()), kCore.size() * 2);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2)
        std::swap(utf16be[i], utf16be[i + 1]);
    const std::pair<const char*, QByteArray> forms[] = {
        {"UTF-8", utf8},
        {"UTF-16LE", utf16le},
        {"UTF-16BE", utf16be},
        {"base64", kPassword.toUtf8().toBase64()},
        {"percent-encoded", kPassword.toUtf8().toPercentEncoding()},
    };
    for (const auto& [name, bytes] : forms)
        if (data.contains(bytes))
            return QString::fromLatin1(name);
    return QString();
}

}  // namespace

class SecretsTest : public QObject {
    Q_OBJECT

private slots:
    void passwordIsInNoFileAndNoOutput()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            if (qEnvironmentVariableIsSet("REMOTE_TEST_SESSION"))
                QFAIL("the test session has no D-Bus session bus (see scripts/lib/test-session)");
            QSKIP("no D-Bus session: run through scripts/test, which starts one with an unlocked keyring");
        }
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TMPDIR"}) {
            const QString dir = profile.filePath(QString::fromLatin1(var).toLower());
            QVERIFY(QDir().mkpath(dir));
            env.insert(QString::fromLatin1(var), dir);
        }
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        env.insert(QStringLiteral("REMOTE_SECRETS_CHILD"), QStringLiteral("1"));

        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120'000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("child exit %1:\n%2").arg(child.exitCode()).arg(QString::fromUtf8(err.right(4000)))));
        // Debug logging really was on.
        QVERIFY(err.contains("remote.secretstest"));

        QCOMPARE(encodingFound(err), QString());
        QCOMPARE(encodingFound(out), QString());
        int files = 0;
        QDirIterator it(profile.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            const QString found = encodingFound(f.readAll());
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 holds the password (%2)").arg(path, found)));
        }
        // At least the settings file was written, so the search looked at something.
        QVERIFY(files >= 1);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("REMOTE_SECRETS_CHILD")) {
        QCoreApplication app(argc, argv);
        return runChild();
    }
    QCoreApplication app(argc, argv);
    SecretsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_secrets.moc"
