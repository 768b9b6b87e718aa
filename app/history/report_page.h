#pragma once
// View model of the report page: loads the period's sessions and shows
// support time per client (with devices) and per technician, for billing.

#include "core/keyed_rows.h"
#include "core/load_state.h"
#include "relay/records.h"
#include "relay/relay_client.h"
#include "core/period.h"
#include "history/period_sessions_load.h"
#include "history/report_aggregate.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>


class ReportPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(Load::State state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString billingText READ billingText NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString clientCountText READ clientCountText NOTIFY changed)
    // The four stat cards: [{label, value, icon}]
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // [{name, icon, share, total, hours, line, devices: [{name, line, total}]}]
    // (rows changed in place on a reload, so open cards stay open)
    Q_PROPERTY(KeyedRows* clients READ clients CONSTANT)
    // [{avatar, name, line, total}]
    Q_PROPERTY(KeyedRows* technicians READ technicians CONSTANT)

public:
    explicit ReportPageModel(QObject* parent = nullptr);

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    int period() const { return int(_period); }
    void setPeriod(int period);

    // "Vreme podrške po klijentima — " + the period's label in lower case.
    QString subtitle() const;
    LoadState state() const { return _sessionsLoad.state(); }
    QString errorText() const { return _sessionsLoad.error(); }
    QString totalText() const;
    QString billingText() const;
    QString countText() const;
    QString clientCountText() const;
    QVariantList stats() const;
    bool canCopy() const { return !_sessionsLoad.sessions().empty(); }
    bool empty() const { return _sessionsLoad.sessions().empty(); }
    KeyedRows* clients() { return &_clients; }
    KeyedRows* technicians() { return &_technicians; }
    const ReportData& data() const { return *_data; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void copyCsv();

signals:
    void relayChanged();
    void changed();
    void snack(const QString& text);

private:
    void _load();
    void _recompute();

    QPointer<RelayClient> _relay;
    Period _period = Period::month;
    PeriodSessionsLoad _sessionsLoad;
    std::unique_ptr<ReportData> _data;
    KeyedRows _clients;
    KeyedRows _technicians;
};
