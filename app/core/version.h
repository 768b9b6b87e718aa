#pragma once
// The console's own version and the check whether the relay announces a
// newer one (the update notice).

#include <QString>

#include <array>
#include <optional>
#include <string_view>

inline constexpr std::string_view kAppVersion = "1.2.1";

// kAppVersion as text ("1.2.1"), for the settings footer.
inline QString appVersionText()
{
    return QString::fromLatin1(kAppVersion.data(), qsizetype(kAppVersion.size()));
}

namespace appversion {
// "major.minor.patch" as three numbers. The text is trimmed, a build suffix
// after the first "+" is dropped, missing parts are 0 ("1.3" is 1.3.0), parts
// beyond the third are ignored; a first-three part that is not a plain
// decimal number ("0-beta", "") fails the whole text, as does no text.
std::optional<std::array<int, 3>> _parse(const std::optional<QString>& text);
}  // namespace appversion

// True only when `announced` reads as a version greater than kAppVersion.
bool isNewerVersion(const std::optional<QString>& announced);
