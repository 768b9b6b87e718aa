#pragma once
// One stat card as the StatRow component reads it: {label, value, icon}
// (and "color" when the card is not in the theme's primary colour).

#include <QString>
#include <QVariantMap>

inline QVariantMap statCardData(const QString& label, const QString& value, const QString& icon)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("icon"), icon}};
}
