#pragma once
// The device list as rows for the view: a header row per client group, then
// that group's devices. An update with the relay's current devices changes
// only the rows that differ, so that the list keeps its place across the
// 20 s redraw and every list the relay pushes. The tiles' texts are made
// only for the rows on screen.
//
// All devices are kept sorted (group, online first, title ignoring case, id).
// A list the connection read comes with its order: the page takes it as it
// is, and one walk over it and the previous rows tells the rows that stay
// (the same facts), those of changed devices (moved, changed in place, gone
// or new) and the headers; no device is compared and no id looked up. A list
// without an order in which a few devices changed, came or went is merged
// into the previous order one device at a time. A new search or filter is
// one pass over the sorted devices (no sort), or over the shown rows when
// the text only grew; its rows go through StableRowsModel.

#include "relay/device_order.h"
#include "relay/records.h"
#include "relay/message_reader.h"
#include "devices/devices_view.h"
#include "core/stable_rows.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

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

    // What an update leaves behind: the previous facts of the devices that
    // changed (a whole list's after a new list) and the previous search
    // texts.
    struct Retired {
        std::vector<std::shared_ptr<const DeviceFacts>> facts;
        QString texts;
    };
    // Where it is let go (a worker, so that thousands of devices' previous
    // records are not freed on the UI thread); by default here.
    void setRelease(std::function<void(Retired)> release) { _release = std::move(release); }

    // Brings the rows to the devices that pass the filter and the search,
    // grouped and ordered; texts that depend on the time use `now`. True
    // when any device differs from the previous update's.
    bool update(const std::vector<Device>& devices, const QString& search, DeviceFilter filter,
                const QDateTime& now);
    // The same for a list as the connection read it: when it was read
    // against the list of the previous update and holds the same ids in the
    // same order, only the devices it names as changed are looked at. The
    // facts and order it carries (when it does) are used as they are.
    bool update(const DeviceTable& table, const QString& search, DeviceFilter filter, const QDateTime& now);

    // A new search text or filter over the devices of the last update
    // (typing: the devices are not compared again).
    void setInput(const QString& search, DeviceFilter filter);

    int visibleCount() const { return _visibleCount; }
    // Key of a row: the device id, or the group name after a 0x01 character.
    QString keyAt(int row) const;
    // Whether the last update merged the changed devices into the previous
    // order (true) or rebuilt the rows from the whole list (tests, benchmark).
    bool lastUpdateMerged() const { return _merged; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Small and plain, so that moving rows around is a memory move.
    struct Row {
        const DeviceFacts* device = nullptr;  // null for a group header
        const DeviceGroupKey* group = nullptr;
        int online = 0;  // group header: visible online devices
        int count = 0;   // group header: visible devices
    };
    // A device that changed, came (no `before`) or went (no `after`).
    struct Change {
        const DeviceFacts* before = nullptr;
        const DeviceFacts* after = nullptr;
    };
    static bool sameRow(const Row& a, const Row& b);
    static const QString& rowKey(const Row& r);
    // The same row: the same device version, or the same group's header.
    static bool identical(const Row& a, const Row& b)
    {
        return a.device == b.device && (a.device || a.group == b.group);
    }

    // New facts for the devices; `changes` lists what differs from the
    // previous list. False when nothing differs.
    // `changed` (when given): the positions that differ, the ids the same
    // and in the same order. `made` (when given): the devices' facts and
    // order as the connection made them.
    bool _refreshFacts(const std::vector<Device>& devices, std::vector<Change>& changes,
                       const std::vector<std::size_t>* changed, const DeviceOrder* made);
    bool _update(const std::vector<Device>& devices, const QString& search, DeviceFilter filter,
                 const QDateTime& now, const std::vector<std::size_t>* changed, const DeviceOrder* made);
    bool _shown(const DeviceFacts& f) const;
    // `sameRows`: the rows are those of the current devices (a search may
    // then look only among them).
    void _setInput(const QString& query, DeviceFilter filter, bool sameRows);
    // `inOrder`: the current rows are in the order of `_order` (its devices
    // unchanged since they were made), so the new rows are matched to them
    // by one walk over both.
    void _rebuildRows(bool narrowing, bool inOrder);
    void _merge(const Change& c);
    // The rows after `changes`, the order (`_order`) already that of the
    // new list and the search and filter unchanged: one walk over the order
    // and the previous rows.
    void _applyChanges(const std::vector<Change>& changes);
    // Index among the rows, the row at `hole` left out (-1: none), where a
    // row sorting as `probe` belongs.
    int _lowerBound(const Row& probe, int hole) const;
    int _headerRow(const DeviceGroupKey& group) const;
    void _insertRows(int at, std::initializer_list<Row> rows);
    void _removeRows(int first, int last);
    void _changed(int row);

    std::vector<std::shared_ptr<const DeviceFacts>> _facts;  // in the relay's order
    // The previous facts, alive until the rows no longer point at them.
    std::vector<std::shared_ptr<const DeviceFacts>> _retired;
    QString _retiredTexts;
    std::function<void(Retired)> _release;
    // One device of the order, with what a search reads: its text is
    // [from, from + len) of `_texts`, so that a keystroke reads one block of
    // memory in sequence instead of every device's facts.
    struct Entry {
        const DeviceFacts* f = nullptr;
        const DeviceGroupKey* group = nullptr;
        quint32 from = 0;
        quint32 len = 0;
        bool online = false;
        bool fresh = false;  // new facts in the last update
    };
    // An entry for `f`, its search text appended to `_texts`.
    Entry _entry(const DeviceFacts* f);
    // Whether the search and the filter show the entry's device.
    bool _shown(const Entry& e) const;
    // `_texts` made again from the order (in order, no dead texts).
    void _compactTexts();

    // `_byPos[k]`: the entry of `_facts[k]` (`from` unused), so that taking
    // a list's order reads one array instead of every device's facts.
    std::vector<Entry> _byPos;
    std::vector<std::size_t> _freshPos;  // the positions marked fresh
    // `_byPos` for `_facts`; `fresh`: the positions with new facts (all
    // of them made again when `whole`, else only those).
    void _indexFacts(const std::vector<std::size_t>& fresh, bool whole);
    // `_order` and `_texts` from the order the connection made.
    void _takeOrder(const DeviceOrder& made);

    std::vector<Entry> _order;  // all devices, sorted as the rows
    QString _texts;             // the entries' search texts
    qsizetype _deadText = 0;    // characters of `_texts` no entry uses
    // Whether the texts lie in the order of `_order`, one after the other.
    bool _textsInOrder = false;
    std::vector<Row> _rows;
    std::vector<Row> _spareRows;  // the buffer the next rows are made in
    DeviceGroups _groups;
    QString _query;
    DeviceFilter _filter = DeviceFilter::all;
    QDateTime _now;
    quint64 _serial = 0;  // the list of the last update, as the connection read it (0: another)
    bool _built = false;
    bool _uniqueIds = true;
    bool _merged = false;
    int _visibleCount = 0;
};
