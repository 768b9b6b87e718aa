#pragma once
// The formatting functions for QML, where a view model hands over raw values
// (a date-time, a count of seconds or bytes): Fmt.fmtDuration(seconds).
// Thin wrappers only; the rules live in format.h.

#include "core/period.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class Fmt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString two(qint64 n) const;
    Q_INVOKABLE QString fmtTime(const QDateTime& t) const;
    Q_INVOKABLE QString fmtDate(const QDateTime& t) const;
    Q_INVOKABLE QString fmtDateTime(const QDateTime& t) const;
    Q_INVOKABLE QString fmtDuration(qint64 seconds) const;
    Q_INVOKABLE QString fmtAgo(const QDateTime& t, const QDateTime& now) const;
    Q_INVOKABLE QString fmtHours(qint64 seconds) const;
    Q_INVOKABLE QString fmtBytes(qint64 bytes) const;
    Q_INVOKABLE QString fmtClock(qint64 seconds) const;

    // The period picker's labels, in the order of Period.
    Q_INVOKABLE QString periodLabel(int period) const;  // a Period value
    Q_INVOKABLE QStringList periodLabels() const;
};
