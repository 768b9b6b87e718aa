#pragma once
// The console's start-up, shared by its two hosts: remote_module_run (its own
// window and event loop, main.cpp) and the host functions of module_api.h (a
// view inside the Windows runner's window, module_boundary.cpp).
#include <QStringList>
#include <QVariantMap>

class AppSettings;
class QQmlApplicationEngine;

namespace remote {

// Application names, the toolkit's locale (English, United States), style and
// embedded fonts. Call once the QGuiApplication exists.
void prepareApplication();

// Installed families tried, in order, for characters the embedded Roboto
// lacks (Arabic, Hebrew, emoji), before the system's own fallbacks.
QStringList fallbackFamilies();

// Creates the root window (Main.qml) in `engine`, with the run's loaded
// settings as its required property "appSettings" and `initialProperties`
// set before it completes (a host passes visible: false to place it itself).
// False when nothing could be created.
bool loadRoot(QQmlApplicationEngine& engine, AppSettings& settings, const QVariantMap& initialProperties = {});

}  // namespace remote
