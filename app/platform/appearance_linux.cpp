// Linux (and other non-Windows systems): the platform theme publishes the
// desktop's colour scheme through the palette it hands to applications; a dark
// scheme has a dark window colour.
#include "platform/appearance.h"

#include <QGuiApplication>
#include <QPalette>

bool systemPrefersDark()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}
