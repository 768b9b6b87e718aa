#pragma once
// The simulated desktop's fixed layout, shared by its input handling
// (sim_desktop.cpp) and its painting (sim_desktop_paint.cpp).
#include <QStringList>

namespace relaysim::desktop {

inline constexpr double kTaskbarH = 48;
inline constexpr double kTitleH = 34;

inline const QStringList kStartItems = {"Beležnica", "Uputstvo.txt", "Ovaj računar", "Upravljač zadacima", "Pokreni…"};
inline const QStringList kContextItems = {"Osveži", "Nova fascikla", "Pošalji fajl tehničaru"};

}  // namespace relaysim::desktop
