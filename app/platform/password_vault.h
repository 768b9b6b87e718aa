#pragma once
// Protected per-user storage for the one password of the console. The
// application uses the operating system's credential store through
// QtKeychain (Secret Service on Linux, Credential Manager on Windows); tests
// use MemoryVault. Every operation completes later, on the UI thread, never
// inside the call. Failure texts never contain the password.

#include "core/result.h"

#include <QString>

#include <optional>
#include <variant>

class PasswordVault {
public:
    virtual ~PasswordVault() = default;

    // Completes with the stored password, or nullopt when none is stored
    // ("nothing stored" is not a failure).
    virtual void read(ResultCallback<std::optional<QString>> done) = 0;
    virtual void write(const QString& password, ResultCallback<std::monostate> done) = 0;
    // Removing when nothing is stored succeeds.
    virtual void remove(ResultCallback<std::monostate> done) = 0;
};

// The operating system's credential store. The entry is `service` / `key`;
// QtKeychain's plain-text fallback stays off, so without a credential store
// every operation fails instead of writing the password in the clear.
class KeychainVault final : public PasswordVault {
public:
    explicit KeychainVault(QString service = QStringLiteral("Remote Kalmeno"),
                           QString key = QStringLiteral("password"));

    void read(ResultCallback<std::optional<QString>> done) override;
    void write(const QString& password, ResultCallback<std::monostate> done) override;
    void remove(ResultCallback<std::monostate> done) override;

private:
    QString _service;
    QString _key;
};

// In-memory vault for tests. `failReads` / `failWrites` (writes and removals)
// make the operations fail; `operations` counts what was asked of it.
class MemoryVault final : public PasswordVault {
public:
    void read(ResultCallback<std::optional<QString>> done) override;
    void write(const QString& password, ResultCallback<std::monostate> done) override;
    void remove(ResultCallback<std::monostate> done) override;

    std::optional<QString> stored;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int writes = 0;
    int removals = 0;
};
