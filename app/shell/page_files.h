#pragma once
// Where the shell finds its pages: the five destinations' QML files inside
// the module. A page whose file is not part of the build is shown as an empty
// placeholder, so that the shell needs no edit when a page arrives.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class Pages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // "DevicesPage.qml", "SessionsPage.qml", "ReportPage.qml", "EventsPage.qml", "SettingsPage.qml".
    Q_INVOKABLE static QString file(int index);
    Q_INVOKABLE static bool available(const QString& file);
    Q_INVOKABLE static QUrl url(const QString& file);
};
