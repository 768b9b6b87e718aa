/*
 * Supplies the Serbian label, description and tooltip of each touch mode, one switch per kind of
 * text. The QML-facing methods take a plain integer, turn it into a mode through modeOf and then
 * call the same free functions as C++ code.
 */
#include "session/touch_mode.h"

#include <optional>

QString touchModeLabel(TouchMode mode)
{
    switch (mode) {
    case TouchMode::pan: return QStringLiteral("Pomeranje");
    case TouchMode::drag: return QStringLiteral("Prevlačenje");
    case TouchMode::scroll: return QStringLiteral("Skrol");
    }
    // No default case above, so a compiler can warn when a new mode lacks a text; this return
    // covers values outside the enum.
    return {};
}

QString touchModeDescription(TouchMode mode)
{
    switch (mode) {
    case TouchMode::pan:
        return QStringLiteral("Prevuci prstom da pomeraš uvećan ekran. Dodir je klik.");
    case TouchMode::drag:
        return QStringLiteral(
            "Prevuci prstom da prevlačiš sa pritisnutim levim tasterom: prozore, selekciju, fajlove.");
    case TouchMode::scroll: return QStringLiteral("Prevuci prstom gore ili dole da skroluješ.");
    }
    return {};
}

QString touchModeTooltip(TouchMode mode)
{
    switch (mode) {
    case TouchMode::pan: return QStringLiteral("Pomeranje ekrana");
    case TouchMode::drag: return QStringLiteral("Prevlačenje (drži levi taster)");
    case TouchMode::scroll: return QStringLiteral("Skrol");
    }
    return {};
}

namespace {
// Searches allTouchModes instead of casting: 1 gives drag, 7 gives nullopt. A new mode must join
// that array, or QML gets empty texts for it.
std::optional<TouchMode> modeOf(int value)
{
    for (TouchMode m : allTouchModes)
        if (int(m) == value)
            return m;
    return std::nullopt;
}
}  // namespace

QString TouchModeTexts::label(int mode) const
{
    const auto m = modeOf(mode);
    return m ? touchModeLabel(*m) : QString();
}

QString TouchModeTexts::description(int mode) const
{
    const auto m = modeOf(mode);
    return m ? touchModeDescription(*m) : QString();
}

QString TouchModeTexts::tooltip(int mode) const
{
    const auto m = modeOf(mode);
    return m ? touchModeTooltip(*m) : QString();
}
