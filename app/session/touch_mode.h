#pragma once
// How a finger on the remote image is read: `pan` moves the zoomed image,
// `drag` holds the remote left button while the finger moves, `scroll` turns
// the remote wheel. The session starts in `pan`; the touch bar switches.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Touch {
Q_NAMESPACE
QML_NAMED_ELEMENT(TouchMode)

// Order matters: the touch bar shows one segment per value in this order.
enum class Mode { pan, drag, scroll };
Q_ENUM_NS(Mode)
}  // namespace Touch

using TouchMode = Touch::Mode;

inline constexpr TouchMode allTouchModes[] = {TouchMode::pan, TouchMode::drag, TouchMode::scroll};

// Short name, shown before ": " in the notice after a mode change.
QString touchModeLabel(TouchMode mode);
// One sentence on what a finger does in this mode.
QString touchModeDescription(TouchMode mode);
// Tooltip of the mode's segment in the touch bar.
QString touchModeTooltip(TouchMode mode);

// The same texts for QML, by the mode's integer value (0 pan, 1 drag,
// 2 scroll); an unknown value gives an empty text.
class TouchModeTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString label(int mode) const;
    Q_INVOKABLE QString description(int mode) const;
    Q_INVOKABLE QString tooltip(int mode) const;
};
