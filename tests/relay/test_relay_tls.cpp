// wss:// for real: the relay simulator serves TLS with a certificate from a
// throw-away authority made by openssl for this run. The console refuses the
// server while that authority is not trusted, and says so on the connection
// pill; it signs in once the authority is trusted
// (here added to the process's trusted authorities, as installing it in the
// system store would). Nothing in the product ignores certificate errors.
#include "relay/relay_client.h"
#include "relay_sim.h"
#include "controls/common.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool openssl(const QString& dir, const QStringList& arguments)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << "openssl" << arguments.join(u' ') << "failed:" << p.readAll();
        return false;
    }
    return true;
}

}  // namespace

class RelayTlsTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QSslConfiguration _systemDefaults;

    RelaySimOptions tlsSim() const
    {
        RelaySimOptions o;
        o.user = QStringLiteral("tehničar");
        o.password = QStringLiteral("tajna");
        o.devices = 5;
        o.streamFrames = false;
        o.tlsCertFile = _dir.filePath(QStringLiteral("server.pem"));
        o.tlsKeyFile = _dir.filePath(QStringLiteral("server.key"));
        return o;
    }

private slots:
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl())
            QFAIL("Qt has no TLS backend");
        QVERIFY(_dir.isValid());
        const QString d = _dir.path();
        // An authority, and a server certificate for 127.0.0.1 signed by it.
        QVERIFY(openssl(d, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                            "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Throw-away test CA",
                            "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"}));
        QVERIFY(openssl(d, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                            "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}));
        QFile ext(_dir.filePath(QStringLiteral("server.ext")));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n");
        ext.close();
        QVERIFY(openssl(d, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}));
        _systemDefaults = QSslConfiguration::defaultConfiguration();
    }

    void cleanup() { QSslConfiguration::setDefaultConfiguration(_systemDefaults); }

    void untrustedCertificateIsRefusedWithAClearError()
    {
        RelaySim sim(tlsSim());
        QString error;
        QVERIFY2(sim.listen(0, &error), qPrintable(error));
        QCOMPARE(sim.url().scheme(), QStringLiteral("wss"));

        ManualClock clock;
        RelayClient client(clock);
        client.connect(sim.url().toString(), QStringLiteral("tehničar"), QStringLiteral("tajna"));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), RelayState::error, 20'000);

        const QString text = client.lastErrorText();
        QVERIFY2(text.startsWith(QStringLiteral("Ne mogu da se povežem na server: sertifikat servera nije pouzdan (")),
                 qPrintable(text));
        // The pill's tooltip shows that text.
        QCOMPARE(connectionTooltip(client.state(), client.lastError()), text);
        // The server never saw the password: nothing was sent over the refused socket.
        QVERIFY(sim.receivedMessages().isEmpty());
        QCOMPARE(client.devices().size(), std::size_t(0));
    }

    void trustedAuthorityConnects()
    {
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        QVERIFY(trusting.addCaCertificates(_dir.filePath(QStringLiteral("ca.pem"))));
        QSslConfiguration::setDefaultConfiguration(trusting);

        RelaySim sim(tlsSim());
        QString error;
        QVERIFY2(sim.listen(0, &error), qPrintable(error));
        ManualClock clock;
        RelayClient client(clock);
        client.connect(sim.url().toString(), QStringLiteral("tehničar"), QStringLiteral("tajna"));
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == RelayState::authed && client.devices().size() == 5, 20'000);
        QCOMPARE(client.lastError(), std::nullopt);
    }
};

QTEST_MAIN(RelayTlsTest)
#include "test_relay_tls.moc"
