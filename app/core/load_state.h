#pragma once
// The state of a page's server load, as the pages show it: a progress
// indicator, the load error, or the data.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Load {
Q_NAMESPACE
QML_NAMED_ELEMENT(Load)

enum class State { loading, failed, done };
Q_ENUM_NS(State)
}  // namespace Load

using LoadState = Load::State;
