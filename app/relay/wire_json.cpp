/*
 * Parses and writes the relay's JSON and converts its UTF-8 strings to and from Qt's types.
 */
#include "relay/wire_json.h"

namespace wire {

std::optional<Json> decodeObject(std::string_view text)
{
    // With exceptions off, a syntax error gives a discarded value, so this is tested before any
    // use.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

std::string encode(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QByteArray encodeBytes(const Json& value)
{
    const std::string text = encode(value);
    return QByteArray(text.data(), qsizetype(text.size()));
}

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into `object`, so it holds only while that lives unchanged.
    return &*it;
}

QString toQString(const Json& stringValue)
{
    // Throws unless the value is a string.
    const auto& s = stringValue.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Json fromQString(const QString& text) { return text.toStdString(); }

}  // namespace wire
