#pragma once
// View model of the device detail page: one device as the relay lists it now,
// its 30-day and overall support time, its sessions and events, and the edit
// and remove actions.

#include "core/keyed_rows.h"
#include "core/load_state.h"
#include "relay/records.h"
#include "relay/relay_client.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>


// Status pill and line of the info card, and its property rows
// ([{icon, label, value}], rows with no value left out).
struct DeviceInfoTexts {
    QString pillLabel;
    QString pillColor;  // "amber", "green", "grey"
    QString statusText;
    QVariantList rows;
};
DeviceInfoTexts deviceInfoTexts(const Device& device, const QDateTime& now);

struct SupportTimeStats {
    int sessions30 = 0;
    qint64 seconds30 = 0;
    qint64 secondsTotal = 0;
};
// Sessions that started strictly after now − 30 days count in the 30-day figures.
SupportTimeStats supportTimeStats(const std::vector<SessionRecord>& sessions, const QDateTime& now);

// Non-empty client texts of all devices, distinct, in character-code order.
QStringList existingClients(const std::vector<Device>& devices);

class DeviceDetailPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY relayChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool canForget READ canForget NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
    Q_PROPERTY(QString pillLabel READ pillLabel NOTIFY changed)
    Q_PROPERTY(QString pillColor READ pillColor NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY changed)
    Q_PROPERTY(QString sessions30Text READ sessions30Text NOTIFY changed)
    Q_PROPERTY(QString time30Text READ time30Text NOTIFY changed)
    Q_PROPERTY(QString timeTotalText READ timeTotalText NOTIFY changed)
    // The three stat cards: [{label, value, icon}]
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(Load::State state READ state NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The tiles of the two tabs, changed in place on every redraw.
    Q_PROPERTY(KeyedRows* sessionRows READ sessionRows CONSTANT)
    Q_PROPERTY(KeyedRows* eventRows READ eventRows CONSTANT)
    // Edit dialog
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString client READ client NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString installName READ installName NOTIFY changed)
    Q_PROPERTY(QString displayNameHint READ displayNameHint NOTIFY changed)
    Q_PROPERTY(QStringList existingClients READ existingClientList NOTIFY changed)
    Q_PROPERTY(QString forgetText READ forgetText NOTIFY changed)

public:
    explicit DeviceDetailPageModel(QObject* parent = nullptr);

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    QString deviceId() const { return _deviceId; }
    void setDeviceId(const QString& id);

    bool exists() const { return device() != nullptr; }
    QString title() const;
    bool canForget() const;
    bool canConnect() const;
    QString pillLabel() const { return _info.pillLabel; }
    QString pillColor() const { return _info.pillColor; }
    QString statusText() const { return _info.statusText; }
    QVariantList infoRows() const { return _info.rows; }
    QString sessions30Text() const;
    QString time30Text() const;
    QString timeTotalText() const;
    QVariantList stats() const;
    LoadState state() const { return _state; }
    bool hasResult() const { return _hasResult; }
    QString errorText() const { return _error; }
    KeyedRows* sessionRows() { return &_sessionRows; }
    KeyedRows* eventRows() { return &_eventRows; }
    QString displayName() const;
    QString client() const;
    QString note() const;
    QString installName() const;
    QString displayNameHint() const;
    QStringList existingClientList() const;
    QString forgetText() const;

    const Device* device() const;

    Q_INVOKABLE void reload();
    // Sends the edited values exactly as typed, then confirms with "Sačuvano".
    Q_INVOKABLE void saveEdit(const QString& displayName, const QString& client, const QString& note);
    // Removes the (offline) device from the list; the page then closes.
    Q_INVOKABLE void forget();

signals:
    void relayChanged();
    void changed();
    void snack(const QString& text);
    void closeRequested();

private:
    void _load();
    void _rebuild();

    QPointer<RelayClient> _relay;
    QString _deviceId;
    LoadState _state = LoadState::loading;
    bool _hasResult = false;
    QString _error;
    int _loadSeq = 0;
    std::vector<SessionRecord> _sessions;
    std::vector<RelayEvent> _events;
    DeviceInfoTexts _info;
    SupportTimeStats _stats;
    KeyedRows _sessionRows;
    KeyedRows _eventRows;
};
