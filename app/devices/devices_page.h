#pragma once
// View model of DevicesPage.qml: stat cards, filter segments, the grouped
// rows (group headers and device tiles) and the empty state, brought up to
// date on every change of the connection, of the search text or filter, and
// every 20 s so that durations and relative times stay current. The rows are
// a list model changed in place, never replaced.

#include "core/clock.h"
#include "core/worker_thread.h"
#include "devices/device_rows.h"
#include "devices/devices_view.h"

#include "relay/relay_client.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>


class DevicesPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    // 0 = all, 1 = online, 2 = offline (the order of the segments)
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(QStringList segments READ segments NOTIFY changed)
    Q_PROPERTY(DeviceRows* rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)

public:
    explicit DevicesPageModel(QObject* parent = nullptr);
    ~DevicesPageModel() override;

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    QString search() const { return _search; }
    void setSearch(const QString& text);
    int filter() const { return int(_filter); }
    void setFilter(int filter);

    QVariantList stats() const { return _stats; }
    QStringList segments() const { return _segments; }
    DeviceRows* rows() { return &_rows; }
    bool empty() const { return _rows.rowCount() == 0; }
    QString emptyIcon() const { return _empty.icon; }
    QString emptyTitle() const { return _empty.title; }
    QString emptySubtitle() const { return _empty.subtitle; }
    bool canRefresh() const;

    // Asks the relay for a fresh list (the refresh button and pull to refresh).
    Q_INVOKABLE void refreshList();
    // Rebuilds everything from the connection's current fields.
    Q_INVOKABLE void rebuild();

signals:
    void relayChanged();
    void changed();

private:
    void _inputEdited();
    // Cards, segments and the empty state; the cards are counted again only
    // when the devices changed.
    void _refreshHeader(bool devicesChanged);

    QPointer<RelayClient> _relay;
    QString _search;
    DeviceFilter _filter = DeviceFilter::all;
    std::unique_ptr<Timer> _refreshTimer;
    QVariantList _stats;
    QStringList _segments;
    // Lets go of what the rows no longer need: after a large push, the
    // previous versions of thousands of devices.
    WorkerThread _release{QStringLiteral("devices page")};
    DeviceRows _rows;
    DevicesEmpty _empty;
    bool _firstBuild = true;
    bool _wasEmpty = true;
    bool _couldRefresh = false;
    bool _inputChanged = false;  // search or filter: their properties notify
};
