#include "history/report_page.h"

#include "history/csv.h"
#include "core/format.h"
#include "platform/clipboard.h"
#include "relay/relay_client.h"
#include "controls/stat_card_data.h"

#include <chrono>

namespace {

QString sessionsWord(int count) { return QString::number(count) + QStringLiteral(" sesija"); }

}  // namespace

ReportPageModel::ReportPageModel(QObject* parent) : QObject(parent), _data(std::make_unique<ReportData>()) {}

void ReportPageModel::setRelay(RelayClient* relay)
{
    if (_relay == relay)
        return;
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

void ReportPageModel::_load()
{
    if (!_relay)
        return;
    _sessionsLoad.start(*_relay, _period, this, [this] { _recompute(); });
    emit changed();
}

void ReportPageModel::_recompute()
{
    aggregateReport(_sessionsLoad.sessions(), *_data);

    std::vector<KeyedRows::Row> clients;
    for (const ClientGroup& c : _data->clients) {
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
        clients.push_back({c.name, QVariantMap{
            {QStringLiteral("name"), c.name},
            {QStringLiteral("icon"), c.name == kNoClient ? QStringLiteral("help_outline") : QStringLiteral("business")},
            {QStringLiteral("share"), c.share},
            {QStringLiteral("total"), fmtDuration(std::chrono::seconds(c.agg->totalSec))},
            {QStringLiteral("hours"), fmtHours(std::chrono::seconds(c.agg->totalSec))},
            {QStringLiteral("line"), line},
            {QStringLiteral("devices"), devices}}});
    }
    _clients.replace(std::move(clients));

    std::vector<KeyedRows::Row> technicians;
    for (const NamedAgg& t : _data->technicians)
        technicians.push_back({t.name, QVariantMap{
            {QStringLiteral("avatar"), avatarLetter(t.name)},
            {QStringLiteral("name"), t.name},
            {QStringLiteral("line"), sessionsWord(t.agg->count)},
            {QStringLiteral("total"), fmtDuration(std::chrono::seconds(t.agg->totalSec))}}});
    _technicians.replace(std::move(technicians));
    emit changed();
}

QString ReportPageModel::subtitle() const
{
    return QStringLiteral("Vreme podrške po klijentima — ") + periodLabel(_period).toLower();
}

QString ReportPageModel::totalText() const { return fmtDuration(std::chrono::seconds(_data->totalSec)); }
QString ReportPageModel::billingText() const { return fmtHours(std::chrono::seconds(_data->totalSec)); }
QString ReportPageModel::countText() const { return QString::number(_data->sessionCount); }
QString ReportPageModel::clientCountText() const { return QString::number(_data->byClient.size()); }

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
    QPointer<ReportPageModel> self(this);
    copyToClipboard(sessionsCsv(_sessionsLoad.sessions()), [self] {
        if (self)
            emit self->snack(QStringLiteral("CSV svih sesija kopiran"));
    });
}
