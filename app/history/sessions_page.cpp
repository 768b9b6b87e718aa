#include "history/sessions_page.h"

#include "history/csv.h"
#include "core/format.h"
#include "platform/clipboard.h"
#include "relay/relay_client.h"
#include "controls/stat_card_data.h"
#include "history/session_tile.h"

#include <chrono>

std::optional<QString> optionalText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant toVariant(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

// ---- SessionDayRows ---------------------------------------------------------

void SessionDayRows::show(const std::vector<SessionDay>& days)
{
    std::vector<Row> rows;
    for (const SessionDay& day : days) {
        Row header;
        header.key = day.day.toString(Qt::ISODate);
        header.day = day.day;
        header.count = int(day.sessions.size());
        header.totalSec = day.totalSec;
        rows.push_back(std::move(header));
        for (std::size_t s = 0; s < day.sessions.size(); ++s) {
            Row r;
            r.key = u'#' + day.sessions[s]->id;
            r.day = day.day;
            r.session = *day.sessions[s];
            r.first = s == 0;
            r.last = s + 1 == day.sessions.size();
            rows.push_back(std::move(r));
        }
    }
    replaceRows(_rows, std::move(rows), [](const Row& r) -> const QString& { return r.key; },
                [](const Row& a, const Row& b) { return a == b; });
}

int SessionDayRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant SessionDayRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(_rows.size()))
        return {};
    const Row& row = _rows[std::size_t(index.row())];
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

SessionsPageModel::SessionsPageModel(QObject* parent) : QObject(parent) {}

void SessionsPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
    _relay = relay;
    emit relayChanged();
    _load();
}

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

void SessionsPageModel::_load()
{
    if (!_relay)
        return;
    _sessionsLoad.start(*_relay, _period, this, [this] { _recompute(); });
    emit changed();  // the figures keep the previous result until the new one arrives
}

void SessionsPageModel::_recompute()
{
    const auto& sessions = _sessionsLoad.sessions();
    _clientChoices = sessionClientChoices(sessions);
    _technicianChoices = sessionTechnicianChoices(sessions);
    _shown = filterSessions(sessions, _filters);
    _totals = sessionTotals(_shown);
    _rows.show(groupByDay(_shown));
    emit changed();
}

QString SessionsPageModel::countText() const { return QString::number(_totals.count); }
QString SessionsPageModel::totalText() const { return fmtDuration(std::chrono::seconds(_totals.totalSec)); }
QString SessionsPageModel::billingText() const { return fmtHours(std::chrono::seconds(_totals.totalSec)); }
QString SessionsPageModel::averageText() const { return fmtDuration(std::chrono::seconds(_totals.averageSec)); }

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
    std::vector<SessionRecord> shown;
    shown.reserve(_shown.size());
    for (const auto* s : _shown)
        shown.push_back(*s);
    QPointer<SessionsPageModel> self(this);
    copyToClipboard(sessionsCsv(shown), [self] {
        if (self)
            emit self->snack(QStringLiteral("CSV kopiran — nalepi u Excel"));
    });
}
