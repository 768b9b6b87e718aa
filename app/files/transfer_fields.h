#pragma once
// Reading the fields of transfer messages: a number's integer value
// (fractions truncated toward zero) and texts; anything else reads as absent.

#include "relay/wire_json.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>

namespace transferFields {

inline std::optional<std::int64_t> integerOf(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        return u > std::uint64_t(INT64_MAX) ? std::nullopt : std::optional<std::int64_t>(std::int64_t(u));
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    const double d = value->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
        return std::nullopt;
    return std::int64_t(std::trunc(d));
}

inline std::optional<QString> textOf(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return wire::toQString(*value);
}

}  // namespace transferFields
