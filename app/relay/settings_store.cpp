/*
 * Keeps text settings either in QSettings or in a map, with each operation giving its outcome as a
 * Result. In the QSettings store, read() checks the status before it looks up a key, while write()
 * and remove() change the value and go through _flush(), so a caller learns the outcome of its own
 * change. The map store fails on demand through two flags.
 */
#include "relay/settings_store.h"

#include <QSettings>
#include <QVariant>

// QSettings takes its location from the application's organisation and name at construction, so
// both must be set before this runs.
QSettingsStore::QSettingsStore() : _settings(std::make_unique<QSettings>()) {}

QSettingsStore::QSettingsStore(const QString& iniFile)
    : _settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::fileName() const
{
    return _settings->fileName();
}

namespace {

// QSettings' status as a failure: `verb` is "pročitati" or "sačuvati".
std::optional<Failure> statusFailure(const QSettings& settings, const char* verb)
{
    const QString head = QStringLiteral("podešavanja se ne mogu ") + QString::fromUtf8(verb);
    switch (settings.status()) {
    case QSettings::NoError: return std::nullopt;
    case QSettings::AccessError:
        return Failure::other(head + QStringLiteral(": nema pristupa datoteci ") + settings.fileName());
    case QSettings::FormatError:
        return Failure::other(head + QStringLiteral(": neispravan zapis u datoteci ") + settings.fileName());
    }
    return std::nullopt;
}

}  // namespace

Result<std::optional<QString>> QSettingsStore::read(const QString& key)
{
    // A file that exists but cannot be read or parsed is a failure, not an
    // empty store: the console must not silently start over with defaults.
    if (auto failure = statusFailure(*_settings, "pročitati"))
        return *failure;
    // Absence is tested separately because value().toString() gives an empty text for a missing
    // key too, which a caller could not tell from a stored empty one.
    if (!_settings->contains(key))
        return std::optional<QString>();
    return std::optional<QString>(_settings->value(key).toString());
}

Result<std::monostate> QSettingsStore::write(const QString& key, const QString& value)
{
    _settings->setValue(key, value);
    return _flush();
}

Result<std::monostate> QSettingsStore::remove(const QString& key)
{
    _settings->remove(key);
    return _flush();
}

Result<std::monostate> QSettingsStore::_flush()
{
    // Until sync(), a change may exist only in QSettings' memory, so the status is worth checking
    // only after it.
    _settings->sync();
    if (auto failure = statusFailure(*_settings, "sačuvati"))
        return *failure;
    return std::monostate();
}

Result<std::optional<QString>> MemorySettingsStore::read(const QString& key)
{
    if (failReads)
        return Failure::other(QStringLiteral("podešavanja se ne mogu pročitati: test"));
    auto it = values.find(key);
    if (it == values.end())
        return std::optional<QString>();
    return std::optional<QString>(it->second);
}

Result<std::monostate> MemorySettingsStore::write(const QString& key, const QString& value)
{
    if (failWrites)
        return Failure::other(QStringLiteral("podešavanja se ne mogu sačuvati: test"));
    values[key] = value;
    return std::monostate();
}

Result<std::monostate> MemorySettingsStore::remove(const QString& key)
{
    if (failWrites)
        return Failure::other(QStringLiteral("podešavanja se ne mogu sačuvati: test"));
    // Erasing an absent key does nothing, so this still succeeds, as the interface requires.
    values.erase(key);
    return std::monostate();
}
