/*
 * Keeps one light-or-dark value for the process and signals its changes. An event filter on the
 * application calls refresh(), which prefers a pinned override to the system's preference. _set()
 * drops a value equal to the current one, so changed() always means a real switch.
 */
#include "platform/appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QQmlEngine>

Appearance::Appearance()
{
    _dark = systemPrefersDark();
    // Theme and palette changes of the platform are the signal that the user
    // switched between light and dark.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

Appearance& Appearance::instance()
{
    static Appearance* the = new Appearance();  // lives until the process ends
    return *the;
}

Appearance* Appearance::create(QQmlEngine*, QJSEngine*)
{
    Appearance* a = &instance();
    // The QML engine must not delete the object, which C++ code shares through instance().
    QJSEngine::setObjectOwnership(a, QJSEngine::CppOwnership);
    return a;
}

void Appearance::setOverride(std::optional<bool> dark)
{
    Appearance& a = instance();
    a._override = dark;
    a.refresh();
}

void Appearance::refresh()
{
    _set(_override.value_or(systemPrefersDark()));
}

void Appearance::_set(bool dark)
{
    if (dark == _dark)
        return;
    _dark = dark;
    emit changed();
}

bool Appearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance()
        && (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange))
        refresh();
    // The event is only observed here and still goes on to its target.
    return QObject::eventFilter(watched, event);
}
