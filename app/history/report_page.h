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
#include "core/worker_thread.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>


// What the report page shows of one load, made on the page's worker and
// never changed after.
struct ReportView {
    int loadSeq = 0;
    LoadState state = LoadState::loading;
    QString error;
    SharedSessions sessions;
    ReportData data;  // its views point into its own maps: never copied
};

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
    // Whether the figures and rows shown are those of the newest load (false
    // while the worker computes or the rows go in).
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)

public:
    explicit ReportPageModel(QObject* parent = nullptr);
    ~ReportPageModel() override;

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    int period() const { return int(_period); }
    void setPeriod(int period);

    // "Vreme podrške po klijentima — " + the period's label in lower case.
    QString subtitle() const;
    // Loading until the newest load's figures are in.
    LoadState state() const;
    QString errorText() const { return _view->error; }
    QString totalText() const;
    QString billingText() const;
    QString countText() const;
    QString clientCountText() const;
    QVariantList stats() const;
    bool canCopy() const { return !_view->sessions->empty(); }
    bool empty() const { return _view->sessions->empty(); }
    bool settled() const;
    KeyedRows* clients() { return &_clients; }
    KeyedRows* technicians() { return &_technicians; }
    const ReportData& data() const { return _view->data; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void copyCsv();

signals:
    void relayChanged();
    void changed();
    void settledChanged();
    void snack(const QString& text);

private:
    void _load();
    void _compute(PeriodSessionsLoad::Outcome load);
    void _release(std::shared_ptr<const void> data);

    QPointer<RelayClient> _relay;
    Period _period = Period::month;
    PeriodSessionsLoad _sessionsLoad;
    std::shared_ptr<const ReportView> _view;  // what is shown
    int _computeSeq = 0;                      // the newest computation asked for
    int _shownSeq = 0;                        // the computation shown
    KeyedRows _clients;
    KeyedRows _technicians;
    // Last, so that it stops (after its jobs) before the rest goes.
    WorkerThread _work{QStringLiteral("report page")};
};
