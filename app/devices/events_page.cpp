/*
 * Loads the relay's event log and turns it into filtered rows on a worker thread. Each load,
 * filter change or device rename ends in _recompute, which snapshots the inputs into a new
 * EventsView, lets the worker fill it, and then swaps it in and applies the row plan. Two counters
 * discard overtaken work: _loadSeq for replies and _computeSeq for computations. Large data that
 * is no longer needed goes through _release, so that the worker frees it.
 */
#include "devices/events_page.h"

#include "devices/event_tile.h"
#include "relay/relay_client.h"
#include "history/sessions_page.h"

#include <set>
#include <utility>

QStringList eventDeviceChoices(const std::vector<RelayEvent>& events, const TitleOf& titleOf)
{
    // The set both sorts the titles and merges equal ones, so two devices with the same title give
    // one choice.
    std::set<QString> titles;
    for (const auto& e : events)
        titles.insert(titleOf(e.deviceId));
    return QStringList(titles.begin(), titles.end());
}

// The result points into events, which must outlive it. The device filter compares titles, not
// ids, so devices that share a title pass together.
std::vector<const RelayEvent*> filterEvents(const std::vector<RelayEvent>& events, EventKind kind,
                                            const std::optional<QString>& deviceTitle, const TitleOf& titleOf)
{
    std::vector<const RelayEvent*> shown;
    for (const auto& e : events) {
        if (kind == EventKind::availability && e.type != QLatin1String("online") && e.type != QLatin1String("offline"))
            continue;
        // Sessions are matched by prefix, which covers session-start and session-end. A type that
        // fits neither group shows only under EventKind::all.
        if (kind == EventKind::sessions && !e.type.startsWith(QLatin1String("session")))
            continue;
        if (deviceTitle && titleOf(e.deviceId) != *deviceTitle)
            continue;
        shown.push_back(&e);
    }
    return shown;
}

EventsPageModel::EventsPageModel(QObject* parent) : QObject(parent)
{
    // Starting with an empty view and an empty event list keeps _view and _events from ever being
    // null; the getters and the worker dereference them unchecked.
    auto none = std::make_shared<EventsView>();
    none->events = std::make_shared<const std::vector<RelayEvent>>();
    _events = none->events;
    _view = std::move(none);
    _rows.setRelease([this](std::shared_ptr<const void> data) { _release(std::move(data)); });
    connect(&_rows, &SharedRowsModel::applyingChanged, this, &EventsPageModel::settledChanged);
}

EventsPageModel::~EventsPageModel() = default;

void EventsPageModel::_release(std::shared_ptr<const void> data)
{
    // A long list is freed on the worker, not here.
    if (data)
        _work.post([data = std::move(data)] {});
}

void EventsPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    if (_relay)
        QObject::disconnect(_relay, nullptr, this, nullptr);
    _relay = relay;
    if (_relay)
        connect(_relay, &RelayClient::changed, this, &EventsPageModel::_followTitles);
    emit relayChanged();
    // With a new relay this raises _loadSeq, so a late reply from the previous one is dropped.
    _load();
}

void EventsPageModel::_followTitles()
{
    // A new device list: the rows follow a renamed device, looked up once
    // per device shown, not per event.
    if (!_relay || _relay->deviceTable() == _seenDevices || _relay->deviceTable() == _view->titlesOf)
        return;
    _seenDevices = _relay->deviceTable();
    // The titles cover every device in the loaded events, including those hidden by the filters,
    // so a rename also refreshes deviceChoices. An unlisted device is compared by its id, so being
    // added to or removed from the list counts as a rename when its title differs from its id.
    for (auto it = _view->titles.cbegin(); it != _view->titles.cend(); ++it) {
        const Device* d = _relay->deviceById(it.key());
        if ((d ? d->title() : it.key()) != it.value()) {
            _recompute();
            return;
        }
    }
}

void EventsPageModel::setKind(EventKind kind)
{
    // The getter returns the new kind at once, but changed() is emitted only when the recomputed
    // rows arrive.
    _kind = kind;
    _recompute();
}

QVariant EventsPageModel::device() const { return toVariant(_device); }

void EventsPageModel::setDevice(const QVariant& device)
{
    _device = optionalText(device);
    _recompute();
}

void EventsPageModel::reload() { _load(); }

LoadState EventsPageModel::state() const
{
    // The view carries the number of the load it was made from. After load 2 starts, a view of
    // load 1 reads as loading until the rows of load 2 are in. The test for > 0 covers the start,
    // when both numbers are 0 and would match.
    return _loadSeq > 0 && _view->loadSeq == _loadSeq ? _view->state : LoadState::loading;
}

void EventsPageModel::_load()
{
    if (!_relay)
        return;
    const int seq = ++_loadSeq;
    // Raising _loadSeq has already turned state() to loading, so QML is told before the reply
    // comes.
    emit changed();
    _relay->fetchEvents(2000, std::nullopt, this, [this, seq](Result<std::vector<RelayEvent>> result) {
        if (seq != _loadSeq)
            return;
        _inputSeq = seq;
        std::shared_ptr<const std::vector<RelayEvent>> events;
        if (result) {
            events = std::make_shared<const std::vector<RelayEvent>>(result.take());
            _inputState = LoadState::done;
            _inputError.clear();
        } else {
            // A failed load replaces the events with an empty list, so the error is not shown
            // beside rows of an earlier load.
            events = std::make_shared<const std::vector<RelayEvent>>();
            _inputError = result.failure().text();
            _inputState = LoadState::failed;
        }
        // The old list may still be shared by the view on screen or by a running computation; it
        // is freed when the last of these lets go.
        _release(std::exchange(_events, std::move(events)));
        _recompute();
    });
}

void EventsPageModel::_recompute()
{
    // Titles, filters, the rows' texts and the way to the new rows are made
    // on the worker, against the device list as it is now (shared); only the
    // newest computation is shown.
    const bool wasSettled = settled();
    // settled() compares this counter with _shownSeq, so it has to be read before the increment;
    // afterwards it is false until this result is shown.
    const int seq = ++_computeSeq;
    if (wasSettled)
        emit settledChanged();
    auto view = std::make_shared<EventsView>();
    view->loadSeq = _inputSeq;
    view->state = _inputState;
    view->error = _inputError;
    view->events = _events;
    view->titlesOf = _relay ? _relay->deviceTable() : DeviceList();
    _seenDevices = view->titlesOf;
    struct Computed {
        std::shared_ptr<const EventsView> view;
        SharedRowsModel::Plan plan;
    };
    _work.run(
        this,
        [view = std::move(view), kind = _kind, device = _device, base = _rows.rows(),
         baseVersion = _rows.version(), version = _rows.newVersion()]() mutable {
            // Each device's title looked up once; kept to tell a rename.
            const DeviceTable* table = view->titlesOf.get();
            // The reference stays valid when the view pointer is moved on, because the EventsView
            // itself does not move.
            QHash<QString, QString>& titles = view->titles;
            const TitleOf titleOf = [&](const QString& id) {
                const auto it = titles.constFind(id);
                if (it != titles.cend())
                    return *it;
                const Device* d = table ? table->find(id) : nullptr;
                // A device missing from the table is stored under its id, so it too is looked up
                // only once.
                return *titles.insert(id, d ? d->title() : id);
            };
            view->deviceChoices = eventDeviceChoices(*view->events, titleOf);
            std::vector<KeyedRows::Row> rows;
            // With a device filter set, the heading would repeat the same title on every row, so
            // it is left empty.
            for (const RelayEvent* e : filterEvents(*view->events, kind, device, titleOf))
                rows.push_back({eventKey(*e), eventTileMap(*e, device ? QString() : titleOf(e->deviceId))});
            auto plan = KeyedRows::plan(base, baseVersion, std::move(rows), version);
            return Computed{std::move(view), std::move(plan)};
        },
        [this, seq](Computed result) {
            // With computations 4 and 5 queued, the result of 4 arrives while _computeSeq is 5 and
            // is discarded, so rows for outdated filters do not appear.
            if (seq != _computeSeq) {  // a newer one is on its way
                _release(std::move(result.view));
                _release(std::move(result.plan.owner));
                return;
            }
            _release(std::exchange(_view, std::move(result.view)));
            _shownSeq = seq;
            _rows.apply(std::move(result.plan));
            emit changed();
            // If the rows are still being applied, settled() stays false here, and the
            // applyingChanged connection made in the constructor announces the end.
            emit settledChanged();
        });
}
