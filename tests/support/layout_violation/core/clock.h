// Fixture of the layout check: four allowed includes, five violations.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
