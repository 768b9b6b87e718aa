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
#include "core/stable_rows.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>


// The shown sessions as one flat list: a day header row, then that day's
// session rows. Texts are made when a row is shown, so long periods stay
// cheap; a new filter or load changes only the rows that differ.
class SessionDayRows : public StableRowsModel {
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
    using StableRowsModel::StableRowsModel;

    void show(const std::vector<SessionDay>& days);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString key;  // the session's id, or the day's date for its header
        QDate day;
        std::optional<SessionRecord> session;  // none for the day header
        int count = 0;        // day header: sessions of the day
        qint64 totalSec = 0;  // day header: their time
        bool first = false;   // session: first / last of its day
        bool last = false;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> _rows;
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
    Q_PROPERTY(SessionDayRows* rows READ rows CONSTANT)

public:
    explicit SessionsPageModel(QObject* parent = nullptr);

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);  // the first relay starts the first load
    int period() const { return int(_period); }
    void setPeriod(int period);  // a new period loads at once; filters stay
    QVariant client() const;
    void setClient(const QVariant& client);  // null/undefined = all clients
    QVariant technician() const;
    void setTechnician(const QVariant& technician);

    LoadState state() const { return _sessionsLoad.state(); }
    QString errorText() const { return _sessionsLoad.error(); }
    QStringList clientChoices() const { return _clientChoices; }
    QStringList technicianChoices() const { return _technicianChoices; }
    QString countText() const;
    QString totalText() const;
    QString billingText() const;
    QString averageText() const;
    QVariantList stats() const;
    bool canCopy() const { return !_shown.empty(); }
    bool empty() const { return _shown.empty(); }
    SessionDayRows* rows() { return &_rows; }

    const std::vector<const SessionRecord*>& shown() const { return _shown; }

    Q_INVOKABLE void reload();
    // Copies the shown sessions as CSV; then signals the confirmation.
    Q_INVOKABLE void copyCsv();

signals:
    void relayChanged();
    void changed();
    void snack(const QString& text);

private:
    void _load();
    void _recompute();

    QPointer<RelayClient> _relay;
    Period _period = Period::week;
    SessionFilters _filters;
    PeriodSessionsLoad _sessionsLoad;
    std::vector<const SessionRecord*> _shown;
    SessionTotals _totals;
    QStringList _clientChoices;
    QStringList _technicianChoices;
    SessionDayRows _rows;
};

// QML's "no filter" (undefined or null) and a text filter, both ways.
std::optional<QString> optionalText(const QVariant& value);
QVariant toVariant(const std::optional<QString>& value);
