#pragma once
// What the technician sees when the console cannot start: a small window
// that says what is missing and how to fix it, instead of a line on stderr
// that nobody reads when the console was started from a desktop icon.

#include <QString>

class QQmlApplicationEngine;

namespace remote {

// The advice for a failed start: the missing credential store (Secret
// Service) or unreadable settings.
QString startupRemedy(const QString& failure);

// Shows the window (StartupFailure.qml) in `engine`; false when it could not
// be created. Closing it quits the event loop.
bool showStartupFailure(QQmlApplicationEngine& engine, const QString& failure);

}  // namespace remote
