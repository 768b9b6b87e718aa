// The device list as a list model changed in place: a refresh signals only
// what changed (never a reset), devices coming and going are inserts,
// removes and moves, and after any sequence of changes the rows are exactly
// the grouping and order of the page's rules.
#include "devices/device_rows.h"
#include "devices/devices_page.h"
#include "relay_fixture.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0));

Device dev(int i, QString client, bool online)
{
    Device d;
    d.id = QStringLiteral("pc-%1").arg(i, 3, 10, QChar(u'0'));
    d.name = QStringLiteral("Računar %1").arg(i);
    d.client = client;
    d.online = online;
    d.onlineSince = kNow.addSecs(-600 - i);
    d.lastSeen = kNow.addSecs(-3600 - i);
    return d;
}

// Thirty devices in three clients and one without a client, some offline.
std::vector<Device> fleet(int n = 30)
{
    const QString clients[] = {QStringLiteral("Apoteka"), QStringLiteral("Pekara"), QStringLiteral("Zora"),
                               QString()};
    std::vector<Device> v;
    for (int i = 0; i < n; ++i)
        v.push_back(dev(i, clients[i % 4], i % 3 != 0));
    return v;
}

// The keys the page's pure rules give: group name after 0x01, then ids.
QStringList expectedKeys(const std::vector<Device>& devices, const QString& search, DeviceFilter filter)
{
    QStringList keys;
    for (const DeviceGroup& g : groupDevices(visibleDevices(devices, search, filter))) {
        keys << QChar(0x01) + g.client;
        for (const Device* d : g.devices)
            keys << d->id;
    }
    return keys;
}

QStringList keys(const DeviceRows& rows)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.keyAt(r);
    return out;
}

int rowOf(const DeviceRows& rows, const QString& key) { return keys(rows).indexOf(key); }

QVariantMap rowMap(const DeviceRows& rows, int row)
{
    return rows.data(rows.index(row), DeviceRows::RowRole).toMap();
}

// Every row as the view reads it: key and texts.
QList<QPair<QString, QVariantMap>> snapshot(const DeviceRows& rows)
{
    QList<QPair<QString, QVariantMap>> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.append({rows.keyAt(r), rowMap(rows, r)});
    return out;
}

using Push = std::function<void(std::vector<Device>&)>;

// The devices as the relay pushes them.
Json toJson(const std::vector<Device>& v)
{
    Json agents = Json::array();
    for (const Device& d : v) {
        Json a{{"id", d.id.toStdString()},   {"name", d.name.toStdString()},
               {"client", d.client.toStdString()}, {"online", d.online},
               {"note", d.note.toStdString()}, {"lastSeen", "2025-03-10T10:00:00Z"}};
        if (!d.displayName.isEmpty())
            a["displayName"] = d.displayName.toStdString();
        agents.push_back(a);
    }
    return Json{{"type", "list"}, {"agents", agents}};
}

// The rows a run of data changes covers.
QSet<int> changedRows(const QList<QList<QVariant>>& changes)
{
    QSet<int> rows;
    for (const auto& args : changes) {
        for (int r = args[0].toModelIndex().row(); r <= args[1].toModelIndex().row(); ++r)
            rows.insert(r);
    }
    return rows;
}

// Pushes that a merge into the previous order could get wrong, each checked
// against the rows built from scratch for the same list.
struct MergeCase {
    const char* name;
    QString search;
    DeviceFilter filter;
    std::vector<Push> pushes;
};

std::vector<MergeCase> mergeCases()
{
    auto title = [](int i, const QString& t) { return [=](std::vector<Device>& v) { v[i].displayName = t; }; };
    return {
        {"client changes to another group", {}, DeviceFilter::all,
         {[](auto& v) { v[5].client = QStringLiteral("Zora"); }}},
        {"last row of a group moves to the next group", {}, DeviceFilter::all,
         {[](auto& v) { v[24].client = QStringLiteral("Pekara"); }}},  // offline, last of "Apoteka"
        {"client changes to a new group", {}, DeviceFilter::all,
         {[](auto& v) { v[5].client = QStringLiteral("Nova firma"); }}},
        {"client to a group differing in case", {}, DeviceFilter::all,
         {[](auto& v) { v[6].client = QStringLiteral("PEKARA"); }, [](auto& v) { v[10].client = QStringLiteral("pekara"); }}},
        {"last of its group moves to another", {}, DeviceFilter::all,
         {[](auto& v) { v[3].client = QStringLiteral("Samo jedan"); },
          [](auto& v) { v[3].client = QStringLiteral("Apoteka"); }}},
        {"client emptied and named as no client", {}, DeviceFilter::all,
         {[](auto& v) { v[1].client.clear(); }, [](auto& v) { v[2].client = kNoClient; }}},
        {"goes offline", {}, DeviceFilter::all, {[](auto& v) { v[1].online = false; }}},
        {"comes online", {}, DeviceFilter::all, {[](auto& v) { v[3].online = true; }}},
        {"name change moves it up and down", {}, DeviceFilter::all,
         {title(13, QStringLiteral("AAA")), title(13, QStringLiteral("zzz")), title(13, QString())}},
        {"equal titles ordered by id", {}, DeviceFilter::all,
         {title(9, QStringLiteral("Kasa")), title(1, QStringLiteral("kasa")), title(5, QStringLiteral("KASA")),
          [](auto& v) { v[5].online = false; v[9].note = QStringLiteral("x"); }}},
        {"removed and added", {}, DeviceFilter::all,
         {[](auto& v) { v.erase(v.begin() + 4); }, [](auto& v) { v.push_back(dev(200, QStringLiteral("Zora"), true)); }}},
        {"removed, then re-added under the same id", {}, DeviceFilter::all,
         {[](auto& v) { v.erase(v.begin() + 8); },
          [](auto& v) { v.insert(v.begin(), dev(8, QStringLiteral("Druga firma"), false)); }}},
        {"a whole group goes and comes back", {}, DeviceFilter::all,
         {[](auto& v) { std::erase_if(v, [](const Device& d) { return d.client == u"Zora"; }); },
          [](auto& v) { v.push_back(dev(300, QStringLiteral("Zora"), false)); }}},
        {"relay order changes with one change", {}, DeviceFilter::all,
         {[](auto& v) { std::reverse(v.begin(), v.end()); v[2].note = QStringLiteral("obrnuto"); }}},
        {"search active while a push arrives", QStringLiteral("pek"), DeviceFilter::all,
         {[](auto& v) { v[1].note = QStringLiteral("pekara u centru"); },  // now matches
          [](auto& v) { v[5].client = QStringLiteral("Zora"); },           // no longer matches
          [](auto& v) { v[13].online = false; },                           // matches and moves
          [](auto& v) { v.push_back(dev(400, QStringLiteral("Pekara"), true)); }}},
        {"online filter while devices go offline", {}, DeviceFilter::online,
         {[](auto& v) { v[1].online = false; }, [](auto& v) { v[0].online = true; },
          [](auto& v) {
              for (Device& d : v)
                  if (d.client == u"Zora")
                      d.online = false;
          }}},
        {"offline filter while a device changes group", {}, DeviceFilter::offline,
         {[](auto& v) { v[0].client = QStringLiteral("Nova firma"); }, [](auto& v) { v[0].online = true; }}},
    };
}

// Every structural signal of a model, counted.
struct Signals {
    explicit Signals(QAbstractItemModel* m)
        : reset(m, &QAbstractItemModel::modelReset), inserted(m, &QAbstractItemModel::rowsInserted),
          removed(m, &QAbstractItemModel::rowsRemoved), moved(m, &QAbstractItemModel::rowsMoved),
          changed(m, &QAbstractItemModel::dataChanged)
    {
    }
    void clear()
    {
        reset.clear();
        inserted.clear();
        removed.clear();
        moved.clear();
        changed.clear();
    }
    QSignalSpy reset, inserted, removed, moved, changed;
};

}  // namespace

class DeviceRowsTest : public QObject {
    Q_OBJECT
private slots:
    void firstListMatchesThePageRules_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("filter");
        QTest::newRow("all") << QString() << 0;
        QTest::newRow("online") << QString() << 1;
        QTest::newRow("offline") << QString() << 2;
        QTest::newRow("search client") << " PEKARA " << 0;
        QTest::newRow("search id, online") << "pc-01" << 1;
        QTest::newRow("nothing") << "nema" << 0;
    }
    void firstListMatchesThePageRules()
    {
        QFETCH(QString, search);
        QFETCH(int, filter);
        DeviceRows rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto v = fleet();
        rows.update(v, search, DeviceFilter(filter), kNow);
        QCOMPARE(keys(rows), expectedKeys(v, search, DeviceFilter(filter)));
    }

    // The reproduction: a refresh in which one device changed is one data
    // change of that device's row, and nothing else.
    void refreshWithOneChangedDeviceIsOneDataChange()
    {
        DeviceRows rows;
        auto v = fleet();
        rows.update(v, {}, DeviceFilter::all, kNow);
        Signals s(&rows);
        v[7].note = QStringLiteral("novi disk");
        rows.update(v, {}, DeviceFilter::all, kNow);
        QCOMPARE(s.reset.count(), 0);
        QCOMPARE(s.inserted.count() + s.removed.count() + s.moved.count(), 0);
        QCOMPARE(s.changed.count(), 1);
        const int row = rowOf(rows, v[7].id);
        QCOMPARE(s.changed[0][0].toModelIndex().row(), row);
        QCOMPARE(s.changed[0][1].toModelIndex().row(), row);
        QCOMPARE(rowMap(rows, row).value("note").toString(), u"novi disk"_qs);

        s.clear();
        rows.update(fleet(), {}, DeviceFilter::all, kNow);  // a new list, equal to the old one but for the note
        QCOMPARE(s.changed.count(), 1);
        s.clear();
        rows.update(fleet(), {}, DeviceFilter::all, kNow);  // nothing changed at all
        QCOMPARE(s.changed.count() + s.reset.count() + s.inserted.count() + s.removed.count() + s.moved.count(), 0);
    }

    // The 20 s redraw moves "now" on: one change of every row (the texts of
    // durations), no reset, the same rows.
    void timeMovingOnChangesTextsInPlace()
    {
        DeviceRows rows;
        const auto v = fleet();
        rows.update(v, {}, DeviceFilter::all, kNow);
        const QStringList before = keys(rows);
        const int row = rowOf(rows, v[1].id);
        QCOMPARE(rowMap(rows, row).value("statusText").toString(), u"Online 10 min (od 11:49)"_qs);
        Signals s(&rows);
        rows.update(v, {}, DeviceFilter::all, kNow.addSecs(120));
        QCOMPARE(s.reset.count(), 0);
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(s.changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(s.changed[0][1].toModelIndex().row(), rows.rowCount() - 1);
        QCOMPARE(keys(rows), before);
        QCOMPARE(rowMap(rows, row).value("statusText").toString(), u"Online 12 min (od 11:49)"_qs);
    }

    void devicesComeGoAndMove()
    {
        DeviceRows rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto v = fleet();
        rows.update(v, {}, DeviceFilter::all, kNow);
        Signals s(&rows);

        // A device goes: one remove of its row (the group header's count changes).
        const QString gone = v[5].id;
        const int goneRow = rowOf(rows, gone);
        v.erase(v.begin() + 5);
        rows.update(v, {}, DeviceFilter::all, kNow);
        QCOMPARE(s.removed.count(), 1);
        QCOMPARE(s.removed[0][1].toInt(), goneRow);
        QCOMPARE(s.removed[0][2].toInt(), goneRow);
        QCOMPARE(s.reset.count() + s.inserted.count() + s.moved.count(), 0);
        QCOMPARE(keys(rows), expectedKeys(v, {}, DeviceFilter::all));

        // A device comes: one insert.
        s.clear();
        v.push_back(dev(99, QStringLiteral("Pekara"), true));
        rows.update(v, {}, DeviceFilter::all, kNow);
        QCOMPARE(s.inserted.count(), 1);
        QCOMPARE(s.reset.count() + s.removed.count() + s.moved.count(), 0);
        QCOMPARE(keys(rows), expectedKeys(v, {}, DeviceFilter::all));

        // A device goes offline: it moves below its group's online devices.
        s.clear();
        v[1].online = false;
        rows.update(v, {}, DeviceFilter::all, kNow);
        QCOMPARE(s.moved.count(), 1);
        QCOMPARE(s.reset.count() + s.removed.count() + s.inserted.count(), 0);
        QCOMPARE(keys(rows), expectedKeys(v, {}, DeviceFilter::all));
        QCOMPARE(rowMap(rows, rowOf(rows, v[1].id)).value("statusLabel").toString(), u"Offline"_qs);

        // The last device of a client goes: its header goes with it.
        s.clear();
        std::vector<Device> small{dev(1, QStringLiteral("A"), true), dev(2, QStringLiteral("B"), true)};
        rows.update(small, {}, DeviceFilter::all, kNow);
        small.pop_back();
        s.clear();
        rows.update(small, {}, DeviceFilter::all, kNow);
        QCOMPARE(s.removed.count(), 1);
        QCOMPARE(s.removed[0][2].toInt() - s.removed[0][1].toInt(), 1);  // header and tile in one run
        QCOMPARE(keys(rows), expectedKeys(small, {}, DeviceFilter::all));
    }

    void mergedPushEqualsFullRebuild_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = mergeCases();
        for (int i = 0; i < int(cases.size()); ++i)
            QTest::newRow(cases[std::size_t(i)].name) << i;
    }
    // A pushed list is merged into the previous order (one device at a time,
    // found by binary search); the rows and their texts must be exactly those
    // of the rows built from scratch for the same list, after every push.
    void mergedPushEqualsFullRebuild()
    {
        QFETCH(int, index);
        const MergeCase c = mergeCases()[std::size_t(index)];
        DeviceRows merged;
        QAbstractItemModelTester tester(&merged, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto v = fleet();
        merged.update(v, c.search, c.filter, kNow);
        Signals s(&merged);
        for (std::size_t p = 0; p < c.pushes.size(); ++p) {
            c.pushes[p](v);
            merged.update(v, c.search, c.filter, kNow);
            QVERIFY2(merged.lastUpdateMerged(), qPrintable(QStringLiteral("push %1").arg(p + 1)));
            DeviceRows full;
            full.update(v, c.search, c.filter, kNow);
            QVERIFY(!full.lastUpdateMerged());
            QCOMPARE(snapshot(merged), snapshot(full));
            QCOMPARE(merged.visibleCount(), full.visibleCount());
            QCOMPARE(keys(full), expectedKeys(v, c.search, c.filter));
        }
        QCOMPARE(s.reset.count(), 0);
    }

    // The same pushes as the connection reads them (with their order and
    // the devices that changed): the rows are brought to the new order in
    // one walk, and must equal the rows built from scratch after every push.
    void mergeCasesReadByTheConnectionEqualAFreshBuild_data() { mergedPushEqualsFullRebuild_data(); }
    void mergeCasesReadByTheConnectionEqualAFreshBuild()
    {
        QFETCH(int, index);
        const MergeCase c = mergeCases()[std::size_t(index)];
        ManualClock clock(kNow);
        RelayClient relay(clock);
        auto v = fleet();
        relay._takeList(toJson(v));
        DeviceRows rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.update(*relay.deviceTable(), c.search, c.filter, kNow);
        Signals s(&rows);
        for (std::size_t p = 0; p < c.pushes.size(); ++p) {
            c.pushes[p](v);
            relay._takeList(toJson(v));
            rows.update(*relay.deviceTable(), c.search, c.filter, kNow);
            QVERIFY2(rows.lastUpdateMerged(), qPrintable(QStringLiteral("push %1").arg(p + 1)));
            DeviceRows fresh;
            fresh.update(relay.devices(), c.search, c.filter, kNow);
            QCOMPARE(snapshot(rows), snapshot(fresh));
            QCOMPARE(rows.visibleCount(), fresh.visibleCount());
        }
        QCOMPARE(s.reset.count(), 0);
    }

    // A push in which many devices changed (the first after a gap): only
    // the changed devices' rows and the headers whose counts changed are
    // signalled, a device that changed place is one move; and past the edit
    // limit the rows are written over in place, never one signal per device.
    void largePushSignalsOnlyWhatChanged()
    {
        constexpr int n = 21'000;  // a few hundred changes stay under a fiftieth
        ManualClock clock(kNow);
        RelayClient relay(clock);
        auto v = fleet(n);
        relay._takeList(toJson(v));
        DeviceRows rows;
        rows.update(*relay.deviceTable(), {}, DeviceFilter::all, kNow);
        Signals s(&rows);

        // 1,000 notes and 30 devices going offline, all in "Apoteka".
        QStringList changedIds;
        int offline = 0;
        for (int i = 0; i < n && offline < 30; i += 4) {
            if (v[std::size_t(i)].online) {
                v[std::size_t(i)].online = false;
                changedIds << v[std::size_t(i)].id;
                ++offline;
            }
        }
        for (int i = 1; i < 4000; i += 4) {
            v[std::size_t(i)].note = QStringLiteral("nova napomena");
            changedIds << v[std::size_t(i)].id;
        }
        relay._takeList(toJson(v));
        QCOMPARE(relay.deviceTable()->changed.size(), std::size_t(1030));
        rows.update(*relay.deviceTable(), {}, DeviceFilter::all, kNow);
        QVERIFY(!rows.lastEdits().whole);
        QCOMPARE(s.reset.count() + s.inserted.count() + s.removed.count(), 0);
        QCOMPARE(s.moved.count(), 30);
        QSet<int> expected{rowOf(rows, QChar(0x01) + u"Apoteka"_qs)};
        for (const QString& id : changedIds)
            expected.insert(rowOf(rows, id));
        QCOMPARE(changedRows(s.changed), expected);
        DeviceRows fresh;
        fresh.update(relay.devices(), {}, DeviceFilter::all, kNow);
        QCOMPARE(snapshot(rows), snapshot(fresh));

        // 410 devices going offline: more moves than the limit, so the rows
        // are written over in place (the same count, one data change).
        s.clear();
        const int count = rows.rowCount();
        int moved = 0;
        for (int i = 0; i < n && moved < 410; ++i) {
            if (v[std::size_t(i)].online) {
                v[std::size_t(i)].online = false;
                ++moved;
            }
        }
        relay._takeList(toJson(v));
        rows.update(*relay.deviceTable(), {}, DeviceFilter::all, kNow);
        QVERIFY(rows.lastEdits().whole);
        QCOMPARE(s.reset.count() + s.inserted.count() + s.removed.count() + s.moved.count(), 0);
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(rows.rowCount(), count);
        DeviceRows freshAgain;
        freshAgain.update(relay.devices(), {}, DeviceFilter::all, kNow);
        QCOMPARE(snapshot(rows), snapshot(freshAgain));
    }

    // Typing and choosing a filter go through setInput (the devices are not
    // compared again; a longer text looks only among the shown rows): after
    // every step the rows equal those made from scratch. A change too large
    // for row-by-row signals is one remove and one insert, never a reset,
    // so that the view can keep its delegates.
    void typingMatchesFreshRows()
    {
        auto v = fleet(2000);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i / 4 % 2 == 0)
                v[i].note = QStringLiteral("parni");  // every other device of each client
        }
        DeviceRows rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.update(v, {}, DeviceFilter::all, kNow);
        Signals s(&rows);
        const std::pair<QString, DeviceFilter> steps[] = {
            {u"parni"_qs, DeviceFilter::all}, {u"1"_qs, DeviceFilter::all}, {u"1"_qs, DeviceFilter::online}, {u"12"_qs, DeviceFilter::online},
            {u"pc-012"_qs, DeviceFilter::online}, {u"12"_qs, DeviceFilter::online}, {u"zora 1"_qs, DeviceFilter::all},
            {u"Računar 1"_qs, DeviceFilter::all}, {u"ra"_qs, DeviceFilter::offline}, {QString(), DeviceFilter::all}};
        bool sawWhole = false;
        for (const auto& [search, filter] : steps) {
            s.clear();
            rows.setInput(search, filter);
            DeviceRows fresh;
            fresh.update(v, search, filter, kNow);
            QCOMPARE(snapshot(rows), snapshot(fresh));
            QCOMPARE(rows.visibleCount(), fresh.visibleCount());
            QCOMPARE(s.reset.count(), 0);
            if (rows.lastEdits().whole) {
                // Written over in place: one data change, one remove or insert at the end.
                sawWhole = true;
                QVERIFY(s.removed.count() + s.inserted.count() <= 1);
                QVERIFY(s.changed.count() <= 1);
                QCOMPARE(s.moved.count(), 0);
            }
        }
        QVERIFY(sawWhole);
    }

    // A keystroke over unchanged devices matches old rows to new ones by
    // their place in the order: a longer text only removes rows, a shorter
    // one only inserts them, and a group's header that stays visible is the
    // same row (its counts change in place), never removed and made again.
    void keystrokesOnlyRemoveOrInsert()
    {
        const auto v = fleet(30);
        DeviceRows rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.update(v, {}, DeviceFilter::all, kNow);
        Signals s(&rows);
        struct Step {
            QString search;
            bool removesOnly;
        };
        const Step steps[] = {{u"računar 1"_qs, true}, {u"računar 12"_qs, true}, {u"računar 1"_qs, false},
                              {u"računar"_qs, false}, {u"2"_qs, true}, {QString(), false}};
        for (const Step& step : steps) {
            s.clear();
            const QStringList before = keys(rows);
            rows.setInput(step.search, DeviceFilter::all);
            QCOMPARE(keys(rows), expectedKeys(v, step.search, DeviceFilter::all));
            QVERIFY(!rows.lastEdits().whole);
            QCOMPARE(s.moved.count(), 0);
            QCOMPARE((step.removesOnly ? s.inserted : s.removed).count(), 0);
            // Every header shown before and after stayed in its row: signalled
            // as changed (its counts) when it changed, never removed.
            for (const QString& k : keys(rows)) {
                if (k.startsWith(QChar(0x01)) && before.contains(k) && rows.visibleCount() > 0) {
                    bool removed = false;
                    for (const auto& args : s.removed)
                        removed = removed || (args[1].toInt() <= before.indexOf(k) && before.indexOf(k) <= args[2].toInt());
                    QVERIFY2(!removed, qPrintable(k.mid(1)));
                }
            }
        }
    }

    // Lists read by the connection say which devices changed against the
    // list read before them (same ids in the same order: only those are
    // looked at). Whatever a push does, the rows and the header equal those
    // built from scratch for the same list.
    void pushesReadByTheConnectionEqualAFreshBuild_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        QTest::newRow("search") << u"računar 1"_qs;
    }
    void pushesReadByTheConnectionEqualAFreshBuild()
    {
        QFETCH(QString, search);
        struct Step {
            const char* name;
            Push push;
            bool sameIds;  // the same ids in the same order as the list before
        };
        const Step steps[] = {
            {"one changed", [](auto& v) { v[7].note = QStringLiteral("nova napomena"); }, true},
            {"one goes offline and one is renamed",
             [](auto& v) {
                 v[1].online = false;
                 v[12].displayName = QStringLiteral("AAA prvi");
             },
             true},
            {"the same list", [](auto&) {}, true},
            {"one added", [](auto& v) { v.push_back(dev(100, QStringLiteral("Pekara"), true)); }, false},
            {"one removed", [](auto& v) { v.erase(v.begin() + 3); }, false},
            {"one changed after a removal", [](auto& v) { v[3].client = QStringLiteral("Zora"); }, true},
            {"reordered", [](auto& v) { std::reverse(v.begin(), v.end()); }, false},
            {"reordered with a change",
             [](auto& v) {
                 std::swap(v[0], v[5]);
                 v[0].note = QStringLiteral("zamenjen");
             },
             false},
            {"many changed", [](auto& v) { for (auto& d : v) d.online = !d.online; }, true},
        };
        ManualClock clock(kNow);
        RelayClient relay(clock);
        auto v = fleet();
        relay._takeList(toJson(v));
        DevicesPageModel page;
        page.setRelay(&relay);
        page.setSearch(search);
        DeviceRows& rows = *page.rows();
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const Step& step : steps) {
            step.push(v);
            relay._takeList(toJson(v));
            QCOMPARE(relay.deviceTable()->sameIds, step.sameIds);
            QCOMPARE(relay.devices().size(), v.size());
            DeviceRows fresh;
            fresh.update(relay.devices(), search, DeviceFilter::all, relay.now());
            QVERIFY2(snapshot(rows) == snapshot(fresh), step.name);
            QCOMPARE(rows.visibleCount(), fresh.visibleCount());
            // The order and search texts the connection made with the list
            // (after a few changes: the previous order merged with them)
            // give the same rows as sorting here.
            const DeviceTable& table = *relay.deviceTable();
            QCOMPARE(table.order.sorted.size(), v.size());
            DeviceRows fromTable;
            fromTable.update(table, search, DeviceFilter::all, relay.now());
            QVERIFY2(snapshot(fromTable) == snapshot(fresh), step.name);
            const DeviceListStats s = deviceListStats(relay.devices());
            QCOMPARE(page.segments(), (QStringList{QStringLiteral("Svi (%1)").arg(s.total),
                                                   QStringLiteral("Online (%1)").arg(s.online),
                                                   QStringLiteral("Offline (%1)").arg(s.offline)}));
        }
    }

    // Random pushes, filters and searches: the rows always equal the rules,
    // the model tester sees consistent signals, and a row is never reset.
    void anySequenceOfChangesEndsInThePageOrder()
    {
        QRandomGenerator rng(7);
        DeviceRows rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto v = fleet(60);
        int nextId = 100;
        const QString searches[] = {QString(), QString(), QStringLiteral("pek"), QStringLiteral("1")};
        QString search;
        int filter = 0;
        Signals s(&rows);
        for (int step = 0; step < 300; ++step) {
            const int what = int(rng.bounded(10));
            if (what == 0 && !v.empty()) {
                v.erase(v.begin() + rng.bounded(int(v.size())));
            } else if (what == 1) {
                v.insert(v.begin() + rng.bounded(int(v.size()) + 1),
                         dev(nextId++, QStringLiteral("Klijent %1").arg(rng.bounded(5)), rng.bounded(2) == 0));
            } else if (what == 2 && !v.empty()) {
                Device& d = v[rng.bounded(int(v.size()))];
                d.displayName = QStringLiteral("Ime %1-%2").arg(rng.bounded(1000)).arg(step);  // titles stay unique
            } else if (what == 3 && !v.empty()) {
                v[rng.bounded(int(v.size()))].client = QStringLiteral("Klijent %1").arg(rng.bounded(5));
            } else if (what == 4) {
                search = searches[rng.bounded(4)];
            } else if (what == 5) {
                filter = int(rng.bounded(3));
            } else if (what == 6 && v.size() > 1) {
                std::swap(v[rng.bounded(int(v.size()))], v[rng.bounded(int(v.size()))]);  // relay order only
            } else if (!v.empty()) {
                Device& d = v[rng.bounded(int(v.size()))];
                d.online = !d.online;
            }
            rows.update(v, search, DeviceFilter(filter), kNow);
            QCOMPARE(keys(rows), expectedKeys(v, search, DeviceFilter(filter)));
        }
        QCOMPARE(s.reset.count(), 0);
        QVERIFY(s.moved.count() > 0);
    }

    // The page model with a real connection: a pushed list in which one
    // device changed is one data change and no reset; the header signals
    // nothing when its figures stay the same.
    void pushedListWithOneChangeThroughTheConnection()
    {
        RelayFixture f;
        QVERIFY(f.login());
        auto list = [](const QString& note) {
            Json agents = Json::array();
            for (int i = 0; i < 40; ++i) {
                agents.push_back(Json{{"id", QStringLiteral("pc-%1").arg(i).toStdString()},
                                      {"name", QStringLiteral("Računar %1").arg(i).toStdString()},
                                      {"client", i % 2 ? "Apoteka" : "Pekara"},
                                      {"online", i % 5 != 0},
                                      {"note", i == 17 ? note.toStdString() : ""}});
            }
            return Json{{"type", "list"}, {"agents", agents}};
        };
        f.server.sendJson(list(QStringLiteral("stara")));
        QVERIFY(QTest::qWaitFor([&] { return f.client.devices().size() == 40; }));
        DevicesPageModel page;
        page.setRelay(&f.client);
        DeviceRows& rows = *page.rows();
        QCOMPARE(rows.rowCount(), 42);
        Signals s(&rows);
        QSignalSpy header(&page, &DevicesPageModel::changed);

        f.server.sendJson(list(QStringLiteral("nova")));
        QVERIFY(f.roundTrip());
        QCOMPARE(s.reset.count(), 0);
        QCOMPARE(s.inserted.count() + s.removed.count() + s.moved.count(), 0);
        QCOMPARE(s.changed.count(), 1);
        const int row = rowOf(rows, u"pc-17"_qs);
        QCOMPARE(s.changed[0][0].toModelIndex().row(), row);
        QCOMPARE(s.changed[0][1].toModelIndex().row(), row);
        QCOMPARE(rowMap(rows, row).value("note").toString(), u"nova"_qs);
        QCOMPARE(header.count(), 0);

        // The 20 s redraw: texts of durations, in place.
        s.clear();
        f.clock.advance(Millis(20'000));
        QCOMPARE(s.reset.count(), 0);
        QCOMPARE(s.changed.count(), 1);
        QCOMPARE(rows.rowCount(), 42);
    }
};

QTEST_GUILESS_MAIN(DeviceRowsTest)
#include "test_device_rows.moc"
