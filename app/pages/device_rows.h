#pragma once
// The device list as rows for the view: a header row per client group, then
// that group's devices. An update with the relay's current devices changes
// only the rows that differ (see StableRowsModel), so that the list keeps
// its place across the 20 s redraw and every list the relay pushes. The
// tiles' texts are made only for the rows on screen.

#include "models.h"
#include "pages/devices_view.h"
#include "pages/stable_rows.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// One version of a device with what the order and the search read, made
// once per version: unchanged devices keep theirs from list to list.
struct DeviceFacts {
    Device device;
    // Lower-cased title, for the order within a group.
    QString titleLower;
    // The searched texts in lower case, one per line (see matchesSearch).
    QString searchText;

    explicit DeviceFacts(const Device& d);
    // `query` is trimmed and lower-case already.
    bool matchesSearch(const QString& query) const;
};

class DeviceRows : public StableRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by DevicesPageModel")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "group" or "device"
        RowRole,  // the row's texts as a map (the tile and header read them)
    };
    using StableRowsModel::StableRowsModel;

    // Brings the rows to the devices that pass the filter and the search,
    // grouped and ordered; texts that depend on the time use `now`. True
    // when any device differs from the previous update's.
    bool update(const std::vector<Device>& devices, const QString& search, DeviceFilter filter,
                const QDateTime& now);

    int visibleCount() const { return _visibleCount; }
    // Key of a row: the device id, or the group name after a 0x01 character.
    QString keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString key;
        std::shared_ptr<const DeviceFacts> device;  // null for a group header
        QString client;  // group header: name
        int online = 0;  // group header: visible online devices
        int count = 0;   // group header: visible devices
    };
    static bool sameRow(const Row& a, const Row& b);
    bool _refreshFacts(const std::vector<Device>& devices);

    std::vector<std::shared_ptr<const DeviceFacts>> _facts;  // in the relay's order
    std::vector<Row> _rows;
    QString _query;
    DeviceFilter _filter = DeviceFilter::all;
    QDateTime _now;
    bool _built = false;
    int _visibleCount = 0;
};
