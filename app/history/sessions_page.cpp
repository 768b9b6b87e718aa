/*
 * Loads the sessions of a period and keeps the page's figures and rows in step with the chosen
 * filters. A new relay, a period or a reload goes through _load, whose reply replaces _input and
 * calls _recompute; a filter change calls _recompute directly on the records already held. The
 * worker builds a view and a row plan from copies of that state, and the result replaces _view and
 * is applied to _rows. The counters _computeSeq and _shownSeq decide which result may be shown.
 */
#include "history/sessions_page.h"

#include "history/csv.h"
#include "core/format.h"
#include "platform/clipboard.h"
#include "relay/relay_client.h"
#include "controls/stat_card_data.h"
#include "history/session_tile.h"

#include <chrono>
#include <utility>

std::optional<QString> optionalText(const QVariant& value)
{
    // Undefined and null both mean no filter. An empty text stays a filter, which for technicians
    // picks the records without a name.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant toVariant(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

// ---- SessionDayRows ---------------------------------------------------------

SessionDayRows::Plan SessionDayRows::plan(std::shared_ptr<const Rows> base, unsigned long long baseVersion,
                                          const std::vector<SessionDay>& days, SharedSessions sessions,
                                          unsigned long long version)
{
    auto next = std::make_shared<Rows>();
    next->sessions = std::move(sessions);
    // One row per day header plus one per session: two days with 3 and 2 sessions give 2 + 5 = 7
    // rows.
    std::size_t count = days.size();
    for (const SessionDay& day : days)
        count += day.sessions.size();
    next->rows.reserve(count);
    for (const SessionDay& day : days) {
        Row header;
        header.key = day.day.toString(Qt::ISODate);
        header.day = day.day;
        header.count = int(day.sessions.size());
        header.totalSec = day.totalSec;
        next->rows.push_back(std::move(header));
        for (std::size_t s = 0; s < day.sessions.size(); ++s) {
            Row r;
            // The # keeps session ids apart from the ISO dates used as header keys, so the two
            // can't collide.
            r.key = u'#' + day.sessions[s]->id;
            r.day = day.day;
            r.session = day.sessions[s];
            r.first = s == 0;
            r.last = s + 1 == day.sessions.size();
            next->rows.push_back(std::move(r));
        }
    }
    static const std::vector<Row> none;
    // Taken before next is moved away in the call below; the Rows object itself stays put, so the
    // reference holds.
    const std::vector<Row>& rows = next->rows;
    Plan p = shared_rows::makePlan(
        base ? base->rows : none, rows, std::shared_ptr<const Rows>(std::move(next)),
        [](const Row& r) -> const QString& { return r.key; },
        [](const Row& a, const Row& b) {
            // A reload can bring equal records at new addresses, so records are compared by value
            // when the pointers differ. A session that stops being the last of its day counts as
            // changed.
            return a.day == b.day && a.count == b.count && a.totalSec == b.totalSec && a.first == b.first
                   && a.last == b.last
                   && (a.session == b.session || (a.session && b.session && *a.session == *b.session));
        });
    p.base = baseVersion;
    p.version = version;
    return p;
}

void SessionDayRows::show(const std::vector<SessionDay>& days, SharedSessions sessions)
{
    apply(plan(rows(), version(), days, std::move(sessions), newVersion()), true);
}

QVariant SessionDayRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = _row(index.row());
    if (!row.session) {
        switch (role) {
        case KindRole: return QStringLiteral("day");
        case TitleRole: return dayHeaderTitle(row.day);
        case SummaryRole: return dayHeaderSummary(row.count, row.totalSec);
        default: return {};
        }
    }
    const SessionRecord& s = *row.session;
    if (role == KindRole)
        return QStringLiteral("session");
    if (role == FirstInDayRole)
        return row.first;
    if (role == LastInDayRole)
        return row.last;
    const SessionTileTexts t = sessionTileTexts(s, true);
    switch (role) {
    case TitleRole: return t.title;
    case SubtitleRole: return t.subtitle;
    case DurationRole: return t.duration;
    case PillRole: return t.pill;
    case ActiveRole: return t.active;
    default: return {};
    }
}

QHash<int, QByteArray> SessionDayRows::roleNames() const
{
    return {{KindRole, "kind"},         {TitleRole, "title"},       {SummaryRole, "summary"},
            {SubtitleRole, "subtitle"}, {DurationRole, "duration"}, {PillRole, "pill"},
            {ActiveRole, "active"},     {FirstInDayRole, "firstInDay"}, {LastInDayRole, "lastInDay"}};
}

// ---- SessionsPageModel -----------------------------------------------------

SessionsPageModel::SessionsPageModel(QObject* parent) : QObject(parent), _view(std::make_shared<SessionsView>())
{
    // compute dereferences the list, and a filter may be set before any reply has come, so this
    // starts as an empty list rather than null.
    _input.sessions = std::make_shared<const std::vector<SessionRecord>>();
    _rows.setRelease([this](std::shared_ptr<const void> data) { _release(std::move(data)); });
    connect(&_rows, &SharedRowsModel::applyingChanged, this, &SessionsPageModel::settledChanged);
}

SessionsPageModel::~SessionsPageModel() = default;

void SessionsPageModel::_release(std::shared_ptr<const void> data)
{
    // A long list is freed on the worker, not here.
    if (data)
        _work.post([data = std::move(data)] {});
}

void SessionsPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    _relay = relay;
    emit relayChanged();
    _load();
}

// Loads even when the period is unchanged. Without a relay the value is just kept, and setRelay
// loads with it.
void SessionsPageModel::setPeriod(int period)
{
    _period = Period(period);
    _load();
}

QVariant SessionsPageModel::client() const { return toVariant(_filters.client); }
QVariant SessionsPageModel::technician() const { return toVariant(_filters.technician); }

void SessionsPageModel::setClient(const QVariant& client)
{
    _filters.client = optionalText(client);
    _recompute();
}

void SessionsPageModel::setTechnician(const QVariant& technician)
{
    _filters.technician = optionalText(technician);
    _recompute();
}

void SessionsPageModel::reload() { _load(); }

LoadState SessionsPageModel::state() const
{
    // Both numbers can be 0 before the first load, so a match counts only from 1 up. Later, a view
    // from load 2 reads as loading while load 3 is out.
    return _sessionsLoad.seq() > 0 && _view->loadSeq == _sessionsLoad.seq() ? _view->state : LoadState::loading;
}

bool SessionsPageModel::settled() const { return _shownSeq == _computeSeq && !_rows.applying(); }

void SessionsPageModel::_load()
{
    if (!_relay)
        return;
    _sessionsLoad.start(*_relay, _period, this, [this](PeriodSessionsLoad::Outcome out) {
        _release(std::exchange(_input, std::move(out)).sessions);
        _recompute();
    });
    emit changed();  // the figures keep the previous result until the new one arrives
}

std::shared_ptr<SessionsView> SessionsPageModel::compute(const PeriodSessionsLoad::Outcome& load,
                                                         const SessionFilters& filters)
{
    auto view = std::make_shared<SessionsView>();
    view->loadSeq = load.seq;
    view->state = load.state;
    view->error = load.error;
    view->sessions = load.sessions;
    const auto& sessions = *load.sessions;
    // Choices come from the whole list, not from the filtered one, so picking one client does not
    // remove the others from the choices.
    view->clientChoices = sessionClientChoices(sessions);
    view->technicianChoices = sessionTechnicianChoices(sessions);
    // These pointers stay valid because the view also holds the list they point into.
    view->shown = filterSessions(sessions, filters);
    view->totals = sessionTotals(view->shown);
    return view;
}

void SessionsPageModel::_recompute()
{
    // The figures, the day groups and the way to the new rows are made on
    // the worker; only the newest computation is shown.
    const bool wasSettled = settled();
    // The old state is read before the counter moves, so settledChanged goes out here only when
    // true turns to false; a second change while one is pending stays silent.
    const int seq = ++_computeSeq;
    if (wasSettled)
        emit settledChanged();
    struct Computed {
        std::shared_ptr<const SessionsView> view;
        SharedRowsModel::Plan plan;
    };
    // The inputs are captured by value on the calling thread, so the job reads no member of the
    // model. base and baseVersion are taken together, as the plan describes the way from exactly
    // those rows.
    _work.run(
        this,
        [input = _input, filters = _filters, base = _rows.rows(), baseVersion = _rows.version(),
         version = _rows.newVersion()] {
            std::shared_ptr<const SessionsView> view = compute(input, filters);
            auto plan = SessionDayRows::plan(base, baseVersion, groupByDay(view->shown), view->sessions, version);
            return Computed{std::move(view), std::move(plan)};
        },
        [this, seq](Computed result) {
            // If a filter changes twice, as computations 5 and 6, result 5 meets _computeSeq 6 and
            // is dropped; only 6 reaches the page.
            if (seq != _computeSeq) {  // a newer one is on its way
                _release(std::move(result.view));
                _release(std::move(result.plan.owner));
                return;
            }
            _release(std::exchange(_view, std::move(result.view)));
            _shownSeq = seq;
            emit changed();
            // With _shownSeq already set, settled() now hangs on applying() alone. It stays false
            // while rows go in, and the connection made in the constructor reports the end.
            _rows.apply(std::move(result.plan));
            emit settledChanged();
        });
}

QString SessionsPageModel::countText() const { return QString::number(_view->totals.count); }
QString SessionsPageModel::totalText() const { return fmtDuration(std::chrono::seconds(_view->totals.totalSec)); }
QString SessionsPageModel::billingText() const { return fmtHours(std::chrono::seconds(_view->totals.totalSec)); }
QString SessionsPageModel::averageText() const
{
    return fmtDuration(std::chrono::seconds(_view->totals.averageSec));
}

QVariantList SessionsPageModel::stats() const
{
    return QVariantList{
        statCardData(QStringLiteral("Sesija"), countText(), QStringLiteral("history")),
        statCardData(QStringLiteral("Ukupno vreme"), totalText(), QStringLiteral("timer")),
        statCardData(QStringLiteral("Za obračun"), billingText(), QStringLiteral("receipt")),
        statCardData(QStringLiteral("Prosečno trajanje"), averageText(), QStringLiteral("av_timer"))};
}

void SessionsPageModel::copyCsv()
{
    // sessionsCsv gets a list of records, so the pointers are resolved into copies, in the order
    // shown.
    std::vector<SessionRecord> shown;
    shown.reserve(_view->shown.size());
    for (const auto* s : _view->shown)
        shown.push_back(*s);
    // A guarded pointer, so that the callback does nothing if the model is destroyed before it
    // runs.
    QPointer<SessionsPageModel> self(this);
    copyToClipboard(sessionsCsv(shown), [self] {
        if (self)
            emit self->snack(QStringLiteral("CSV kopiran — nalepi u Excel"));
    });
}
