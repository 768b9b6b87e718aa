#pragma once
// The per-user store of plain (unprotected) settings behind a small seam:
// the application uses QSettings, tests an in-memory map or a QSettings on a
// temporary INI file. Reads and writes are immediate; every write is flushed
// at once so that a failure reaches the caller of that very write.

#include "core/result.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>

class QSettings;

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or nullopt when the key is absent (an empty text is
    // present).
    virtual Result<std::optional<QString>> read(const QString& key) = 0;
    virtual Result<std::monostate> write(const QString& key, const QString& value) = 0;
    // Removing an absent key succeeds.
    virtual Result<std::monostate> remove(const QString& key) = 0;
};

// QSettings: by default the user's own store of this application (organisation
// and application name of the running program); or an INI file (tests).
class QSettingsStore final : public SettingsStore {
public:
    QSettingsStore();
    explicit QSettingsStore(const QString& iniFile);
    ~QSettingsStore() override;

    Result<std::optional<QString>> read(const QString& key) override;
    Result<std::monostate> write(const QString& key, const QString& value) override;
    Result<std::monostate> remove(const QString& key) override;

    QString fileName() const;

private:
    // Flushes to disk and turns QSettings' status into a result.
    Result<std::monostate> _flush();
    std::unique_ptr<QSettings> _settings;
};

// In-memory store for tests; `failWrites` makes every write and removal fail,
// `failReads` every read.
class MemorySettingsStore final : public SettingsStore {
public:
    Result<std::optional<QString>> read(const QString& key) override;
    Result<std::monostate> write(const QString& key, const QString& value) override;
    Result<std::monostate> remove(const QString& key) override;

    std::map<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
};
