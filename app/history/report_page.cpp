/*
 * Turns a period's sessions into the report's totals and two row lists. A load's reply goes to a
 * worker, which sums it and plans the row changes against the rows shown at that moment; the
 * result is then installed in one step. Two counters guard this path: one tells which load the
 * shown view answers, the other which computation is newest. The previous view stays in place
 * until its replacement is ready.
 */
#include "history/report_page.h"

#include "history/csv.h"
#include "core/format.h"
#include "platform/clipboard.h"
#include "relay/relay_client.h"
#include "controls/stat_card_data.h"

#include <chrono>
#include <utility>

namespace {

QString sessionsWord(int count) { return QString::number(count) + QStringLiteral(" sesija"); }

}  // namespace

ReportPageModel::ReportPageModel(QObject* parent) : QObject(parent)
{
    // The getters and copyCsv dereference _view and its sessions without a check, so both exist
    // from the start, before any load.
    auto none = std::make_shared<ReportView>();
    none->sessions = std::make_shared<const std::vector<SessionRecord>>();
    _view = std::move(none);
    for (KeyedRows* rows : {&_clients, &_technicians}) {
        rows->setRelease([this](std::shared_ptr<const void> data) { _release(std::move(data)); });
        connect(rows, &SharedRowsModel::applyingChanged, this, &ReportPageModel::settledChanged);
    }
}

ReportPageModel::~ReportPageModel() = default;

// Moving the pointer into the job leaves the worker to drop this reference; the data itself goes
// then only if nobody else still holds it.
void ReportPageModel::_release(std::shared_ptr<const void> data)
{
    // A long list is freed on the worker, not here.
    if (data)
        _work.post([data = std::move(data)] {});
}

void ReportPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    // Stored before loading because _load reads it. With a null relay _load returns early and the
    // last view stays shown.
    _relay = relay;
    emit relayChanged();
    _load();
}

void ReportPageModel::setPeriod(int period)
{
    _period = Period(period);
    _load();
}

void ReportPageModel::reload() { _load(); }

LoadState ReportPageModel::state() const
{
    // After load 3 starts, a view with loadSeq 2 reads as loading although its rows are still
    // shown. The test for a number above 0 covers the time before the first load.
    return _sessionsLoad.seq() > 0 && _view->loadSeq == _sessionsLoad.seq() ? _view->state : LoadState::loading;
}

bool ReportPageModel::settled() const
{
    // Waiting for a relay reply does not count as unsettled: _computeSeq rises only once the reply
    // has come and its computation starts.
    return _shownSeq == _computeSeq && !_clients.applying() && !_technicians.applying();
}

void ReportPageModel::_load()
{
    if (!_relay)
        return;
    // Starting the load raises its number, so the signal after it lets listeners read state() as
    // loading.
    _sessionsLoad.start(*_relay, _period, this, [this](PeriodSessionsLoad::Outcome out) { _compute(std::move(out)); });
    emit changed();
}

namespace {

std::vector<KeyedRows::Row> clientRows(const ReportData& data)
{
    std::vector<KeyedRows::Row> clients;
    clients.reserve(data.clients.size());
    for (const ClientGroup& c : data.clients) {
        QVariantList devices;
        for (const NamedAgg& d : c.devices)
            devices.append(QVariantMap{
                {QStringLiteral("name"), d.name},
                {QStringLiteral("line"), sessionsWord(d.agg->count)},
                {QStringLiteral("total"), fmtDuration(std::chrono::seconds(d.agg->totalSec))}});
        QString line = sessionsWord(c.agg->count) + QStringLiteral(" · ") + QString::number(c.agg->devices.size())
                       + QStringLiteral(" uređaja");
        if (c.agg->last)
            line += QStringLiteral(" · poslednja ") + fmtDateTime(*c.agg->last);
        // The name comes from a map key, so no two client rows share it.
        clients.push_back({c.name, QVariantMap{
            {QStringLiteral("name"), c.name},
            {QStringLiteral("icon"), c.name == kNoClient ? QStringLiteral("help_outline") : QStringLiteral("business")},
            {QStringLiteral("share"), c.share},
            {QStringLiteral("total"), fmtDuration(std::chrono::seconds(c.agg->totalSec))},
            {QStringLiteral("hours"), fmtHours(std::chrono::seconds(c.agg->totalSec))},
            {QStringLiteral("line"), line},
            {QStringLiteral("devices"), devices}}});
    }
    return clients;
}

std::vector<KeyedRows::Row> technicianRows(const ReportData& data)
{
    std::vector<KeyedRows::Row> technicians;
    technicians.reserve(data.technicians.size());
    // Sessions with an empty technician name form one row here too, with "?" as its avatar.
    for (const NamedAgg& t : data.technicians)
        technicians.push_back({t.name, QVariantMap{
            {QStringLiteral("avatar"), avatarLetter(t.name)},
            {QStringLiteral("name"), t.name},
            {QStringLiteral("line"), sessionsWord(t.agg->count)},
            {QStringLiteral("total"), fmtDuration(std::chrono::seconds(t.agg->totalSec))}}});
    return technicians;
}

}  // namespace

void ReportPageModel::_compute(PeriodSessionsLoad::Outcome load)
{
    // The sums and both lists' rows are made on the worker; only the newest
    // computation is shown.
    const bool wasSettled = settled();
    // settled() has to be read before this step: raising the number makes it false, and the signal
    // is wanted only when it was true until now.
    const int seq = ++_computeSeq;
    if (wasSettled)
        emit settledChanged();
    // The view and both plans travel together, so the totals and the lists always come from the
    // same load.
    struct Computed {
        std::shared_ptr<const ReportView> view;
        SharedRowsModel::Plan clients;
        SharedRowsModel::Plan technicians;
    };
    // Base rows and versions are captured here, on the calling thread, so the worker computes from
    // its own copies and touches no member of the page.
    _work.run(
        this,
        [load = std::move(load), clientsBase = _clients.rows(), clientsVersion = _clients.version(),
         clientsNext = _clients.newVersion(), techniciansBase = _technicians.rows(),
         techniciansVersion = _technicians.version(), techniciansNext = _technicians.newVersion()] {
            auto view = std::make_shared<ReportView>();
            view->loadSeq = load.seq;
            view->state = load.state;
            view->error = load.error;
            view->sessions = load.sessions;
            // Summed directly into the view's own data, because the sorted lists point into its
            // maps. Later only the shared pointer moves, never the data, so those pointers stay
            // valid.
            aggregateReport(*view->sessions, view->data);
            Computed out;
            // Both plans read view->data, so they are made before the view is moved into the
            // result.
            out.clients = KeyedRows::plan(clientsBase, clientsVersion, clientRows(view->data), clientsNext);
            out.technicians =
                KeyedRows::plan(techniciansBase, techniciansVersion, technicianRows(view->data), techniciansNext);
            out.view = std::move(view);
            return out;
        },
        [this, seq](Computed result) {
            // If computation 4 returns when _computeSeq is already 5, it is dropped whole. Its
            // view and both row sets go back to the worker to be freed.
            if (seq != _computeSeq) {  // a newer one is on its way
                _release(std::move(result.view));
                _release(std::move(result.clients.owner));
                _release(std::move(result.technicians.owner));
                return;
            }
            // The new view is in place before the old one is handed off, so _view is never null.
            _release(std::exchange(_view, std::move(result.view)));
            // Set before the plans are applied, so that settled() can turn true as soon as both
            // lists report that they have finished.
            _shownSeq = seq;
            _clients.apply(std::move(result.clients));
            _technicians.apply(std::move(result.technicians));
            emit changed();
            // A list may still be applying its plan here, in which case settled() stays false and
            // the list's own applyingChanged signals again later.
            emit settledChanged();
        });
}

QString ReportPageModel::subtitle() const
{
    return QStringLiteral("Vreme podrške po klijentima — ") + periodLabel(_period).toLower();
}

QString ReportPageModel::totalText() const { return fmtDuration(std::chrono::seconds(_view->data.totalSec)); }
QString ReportPageModel::billingText() const { return fmtHours(std::chrono::seconds(_view->data.totalSec)); }
QString ReportPageModel::countText() const { return QString::number(_view->data.sessionCount); }
// Sessions without a client share one group, which counts as a client here.
QString ReportPageModel::clientCountText() const { return QString::number(_view->data.byClient.size()); }

QVariantList ReportPageModel::stats() const
{
    return QVariantList{
        statCardData(QStringLiteral("Ukupno vreme"), totalText(), QStringLiteral("timer")),
        statCardData(QStringLiteral("Za obračun"), billingText(), QStringLiteral("receipt")),
        statCardData(QStringLiteral("Sesija"), countText(), QStringLiteral("history")),
        statCardData(QStringLiteral("Klijenata"), clientCountText(), QStringLiteral("business"))};
}

void ReportPageModel::copyCsv()
{
    // The callback may run after the page is gone; the guarded pointer is then null and no message
    // is sent.
    QPointer<ReportPageModel> self(this);
    // Exports the view now shown: during a load that is still the previous one, and after a failed
    // load just the header line.
    copyToClipboard(sessionsCsv(*_view->sessions), [self] {
        if (self)
            emit self->snack(QStringLiteral("CSV svih sesija kopiran"));
    });
}
