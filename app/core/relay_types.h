#pragma once
// Enumerations shared by the relay connection and the pages (also in QML).

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Relay {
Q_NAMESPACE
QML_NAMED_ELEMENT(Relay)

// Order matters: the connection indicator maps each value to a label.
enum class State { disconnected, connecting, authed, error };
Q_ENUM_NS(State)

enum class SessionEvent { connected, deviceLeft, refused, connectionLost };
Q_ENUM_NS(SessionEvent)
}  // namespace Relay

using RelayState = Relay::State;
using SessionEvent = Relay::SessionEvent;
