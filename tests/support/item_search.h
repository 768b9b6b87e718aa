#pragma once
// Finding items of a loaded QML scene by objectName, for tests that drive
// the console's real windows.

#include <QQuickItem>
#include <QString>

// The first item named `name` at or under `root`, depth first; null when none.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}
