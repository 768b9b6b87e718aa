#pragma once
// View model of the sessions page: loads the period's sessions, applies the
// client and technician filters, and computes the figures, the day groups
// and the CSV export that the page shows.

#include "core/load_state.h"
#include "relay/records.h"
#include "relay/relay_client.h"
#include "core/period.h"
#include "history/period_sessions_load.h"
#include "history/session_history.h"
#include "core/shared_rows.h"
#include "core/worker_thread.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>


// The shown sessions as one flat list: a day header row, then that day's
// session rows. Texts are made when a row is shown, so long periods stay
// cheap. The rows and the way from the shown ones to them are made on the
// page's worker (`plan`); a new filter or load changes only the rows that
// differ, in pieces (see SharedRowsModel).
class SessionDayRows : public SharedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SessionsPageModel")
public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "day" or "session"
        TitleRole,       // day: "ponedeljak, 05.03.2024."; session: first line
        SummaryRole,     // day: "3 · 1 h 2 min"
        SubtitleRole,
        DurationRole,
        PillRole,
        ActiveRole,
        FirstInDayRole,  // session rows: first / last of their day's card
        LastInDayRole,
    };
    struct Row {
        QString key;  // the session's id, or the day's date for its header
        QDate day;
        const SessionRecord* session = nullptr;  // none for the day header
        int count = 0;        // day header: sessions of the day
        qint64 totalSec = 0;  // day header: their time
        bool first = false;   // session: first / last of its day
        bool last = false;
    };
    // The rows of one version and the sessions they point into.
    struct Rows {
        std::vector<Row> rows;
        SharedSessions sessions;
    };
    using SharedRowsModel::SharedRowsModel;

    // Shows `days` here and now (tests, benchmarks).
    void show(const std::vector<SessionDay>& days, SharedSessions sessions = {});
    // The plan from `base` (version `baseVersion`, null for none) to the
    // rows of `days`, whose sessions live in `sessions`. Runs on any thread.
    static Plan plan(std::shared_ptr<const Rows> base, unsigned long long baseVersion,
                     const std::vector<SessionDay>& days, SharedSessions sessions, unsigned long long version);
    std::shared_ptr<const Rows> rows() const { return std::static_pointer_cast<const Rows>(target()); }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const Row& _row(int row) const { return *static_cast<const Row*>(rowAt(row)); }
};

// What the sessions page shows of one load under one set of filters, made on
// the page's worker and never changed after.
struct SessionsView {
    int loadSeq = 0;
    LoadState state = LoadState::loading;
    QString error;
    SharedSessions sessions;
    std::vector<const SessionRecord*> shown;  // into `sessions`
    SessionTotals totals;
    QStringList clientChoices;
    QStringList technicianChoices;
};

class SessionsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY changed)
    Q_PROPERTY(QVariant client READ client WRITE setClient NOTIFY changed)
    Q_PROPERTY(QVariant technician READ technician WRITE setTechnician NOTIFY changed)
    Q_PROPERTY(Load::State state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QStringList clientChoices READ clientChoices NOTIFY changed)
    Q_PROPERTY(QStringList technicianChoices READ technicianChoices NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString billingText READ billingText NOTIFY changed)
    Q_PROPERTY(QString averageText READ averageText NOTIFY changed)
    // The four stat cards: [{label, value, icon}]
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // Whether the figures and rows shown are those of the newest load and
    // filters (false while the worker computes or the rows go in).
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)
    Q_PROPERTY(SessionDayRows* rows READ rows CONSTANT)

public:
    explicit SessionsPageModel(QObject* parent = nullptr);
    ~SessionsPageModel() override;

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);  // the first relay starts the first load
    int period() const { return int(_period); }
    void setPeriod(int period);  // a new period loads at once; filters stay
    QVariant client() const;
    void setClient(const QVariant& client);  // null/undefined = all clients
    QVariant technician() const;
    void setTechnician(const QVariant& technician);

    // Loading until the newest load's figures are in.
    LoadState state() const;
    QString errorText() const { return _view->error; }
    QStringList clientChoices() const { return _view->clientChoices; }
    QStringList technicianChoices() const { return _view->technicianChoices; }
    QString countText() const;
    QString totalText() const;
    QString billingText() const;
    QString averageText() const;
    QVariantList stats() const;
    bool canCopy() const { return !_view->shown.empty(); }
    bool empty() const { return _view->shown.empty(); }
    bool settled() const;
    SessionDayRows* rows() { return &_rows; }

    const std::vector<const SessionRecord*>& shown() const { return _view->shown; }

    Q_INVOKABLE void reload();
    // Copies the shown sessions as CSV; then signals the confirmation.
    Q_INVOKABLE void copyCsv();

    // What the worker makes of a load under filters (any thread).
    static std::shared_ptr<SessionsView> compute(const PeriodSessionsLoad::Outcome& load,
                                                 const SessionFilters& filters);

signals:
    void relayChanged();
    void changed();
    void settledChanged();
    void snack(const QString& text);

private:
    void _load();
    void _recompute();
    void _release(std::shared_ptr<const void> data);

    QPointer<RelayClient> _relay;
    Period _period = Period::week;
    SessionFilters _filters;
    PeriodSessionsLoad _sessionsLoad;
    PeriodSessionsLoad::Outcome _input;         // the newest reply
    std::shared_ptr<const SessionsView> _view;  // what is shown
    int _computeSeq = 0;                        // the newest computation asked for
    int _shownSeq = 0;                          // the computation shown
    SessionDayRows _rows;
    // Last, so that it stops (after its jobs) before the rest goes.
    WorkerThread _work{QStringLiteral("sessions page")};
};

// QML's "no filter" (undefined or null) and a text filter, both ways.
std::optional<QString> optionalText(const QVariant& value);
QVariant toVariant(const std::optional<QString>& value);
