#pragma once
// Wire JSON: the relay protocol needs objects that keep the order of their
// keys, so messages are nlohmann::ordered_json. Decoding never throws.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

using Json = nlohmann::ordered_json;

namespace wire {

// The object a text message holds, or nothing when it is not valid JSON or
// not an object.
std::optional<Json> decodeObject(std::string_view text);
inline std::optional<Json> decodeObject(const QByteArray& text)
{
    return decodeObject(std::string_view(text.constData(), std::size_t(text.size())));
}

// Compact JSON text, keys in insertion order; invalid UTF-8 in strings is
// replaced rather than thrown on.
std::string encode(const Json& value);
QByteArray encodeBytes(const Json& value);

// The value under `key`, or nullptr when the key is absent or holds JSON null
// (null counts as absent everywhere on the wire).
const Json* member(const Json& object, const char* key);

QString toQString(const Json& stringValue);
Json fromQString(const QString& text);

}  // namespace wire
