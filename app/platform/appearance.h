#pragma once
// Light or dark: follows the operating system's colour scheme. Qt 6.4 has no
// public colour-scheme API yet, so each platform asks in its own way
// (appearance_win.cpp: the registry; appearance_linux.cpp: the palette the
// platform theme hands out). Screenshot and test programs pin the scheme with
// setOverride(); the console itself never does.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

// The operating system's current preference (true = dark).
bool systemPrefersDark();

class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

public:
    static Appearance& instance();
    static Appearance* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return _dark; }
    // Pins the scheme (screenshots, tests); nothing returns to following the system.
    static void setOverride(std::optional<bool> dark);
    // Re-reads the system's preference (called on theme and palette changes).
    void refresh();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Appearance();
    void _set(bool dark);

    bool _dark = false;
    std::optional<bool> _override;
};
