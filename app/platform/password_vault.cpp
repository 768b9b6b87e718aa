#include "platform/password_vault.h"

#include <QObject>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <functional>
#include <utility>

namespace {

// The failure text of a keychain job: a fixed head plus QtKeychain's own
// description. The description comes from the credential store and is not
// expected to echo the secret, but it is dropped if it ever does.
Failure jobFailure(const QString& head, const QKeychain::Job& job, const QString& secret = {})
{
    QString detail = job.errorString();
    if (detail.isEmpty() || (!secret.isEmpty() && detail.contains(secret)))
        detail = QStringLiteral("greška %1").arg(int(job.error()));
    return Failure::other(head + QStringLiteral(": ") + detail);
}

template <typename Job>
Job* makeJob(const QString& service, const QString& key)
{
    // No parent and auto-delete: the job outlives a vault that is destroyed
    // early and still reports to its callback (which guards its own target).
    auto* job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs `f` on the next turn of the event loop, as a real store would.
void later(std::function<void()> f)
{
    QTimer::singleShot(0, [f = std::move(f)] { f(); });
}

}  // namespace

// ---- KeychainVault -------------------------------------------------------

KeychainVault::KeychainVault(QString service, QString key)
    : _service(std::move(service)), _key(std::move(key))
{
}

void KeychainVault::read(ResultCallback<std::optional<QString>> done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(_service, _key);
    QObject::connect(job, &QKeychain::Job::finished, [job, done = std::move(done)] {
        switch (job->error()) {
        case QKeychain::NoError: done(std::optional<QString>(job->textData())); return;
        case QKeychain::EntryNotFound: done(std::optional<QString>()); return;
        default:
            done(jobFailure(QStringLiteral("lozinka se ne može pročitati iz zaštićenog skladišta"), *job,
                            job->textData()));
            return;
        }
    });
    job->start();
}

void KeychainVault::write(const QString& password, ResultCallback<std::monostate> done)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(_service, _key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, [job, password, done = std::move(done)] {
        if (job->error() == QKeychain::NoError)
            done(std::monostate());
        else
            done(jobFailure(QStringLiteral("lozinka se ne može sačuvati u zaštićenom skladištu"), *job,
                            password));
    });
    job->start();
}

void KeychainVault::remove(ResultCallback<std::monostate> done)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(_service, _key);
    QObject::connect(job, &QKeychain::Job::finished, [job, done = std::move(done)] {
        if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
            done(std::monostate());
        else
            done(jobFailure(QStringLiteral("lozinka se ne može ukloniti iz zaštićenog skladišta"), *job));
    });
    job->start();
}

// ---- MemoryVault ---------------------------------------------------------

void MemoryVault::read(ResultCallback<std::optional<QString>> done)
{
    ++reads;
    const bool fail = failReads;
    const std::optional<QString> value = stored;
    later([fail, value, done = std::move(done)] {
        if (fail)
            done(Failure::other(QStringLiteral("lozinka se ne može pročitati iz zaštićenog skladišta: test")));
        else
            done(value);
    });
}

void MemoryVault::write(const QString& password, ResultCallback<std::monostate> done)
{
    ++writes;
    const bool fail = failWrites;
    if (!fail)
        stored = password;
    later([fail, done = std::move(done)] {
        if (fail)
            done(Failure::other(QStringLiteral("lozinka se ne može sačuvati u zaštićenom skladištu: test")));
        else
            done(std::monostate());
    });
}

void MemoryVault::remove(ResultCallback<std::monostate> done)
{
    ++removals;
    const bool fail = failWrites;
    if (!fail)
        stored.reset();
    later([fail, done = std::move(done)] {
        if (fail)
            done(Failure::other(QStringLiteral("lozinka se ne može ukloniti iz zaštićenog skladišta: test")));
        else
            done(std::monostate());
    });
}
