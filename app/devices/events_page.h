#pragma once
// View model of the events page: the relay's availability and session log,
// filtered by kind and by device title.

#include "core/keyed_rows.h"
#include "core/load_state.h"
#include "relay/records.h"
#include "relay/relay_client.h"
#include "core/worker_thread.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace EventKinds {
Q_NAMESPACE
QML_NAMED_ELEMENT(EventKind)
enum class Kind { all, availability, sessions };
Q_ENUM_NS(Kind)
}  // namespace EventKinds
using EventKind = EventKinds::Kind;

// The device title for an event: the listed device's title, else its id.
using TitleOf = std::function<QString(const QString& deviceId)>;

// Distinct titles of the events' devices, in plain character-code order.
QStringList eventDeviceChoices(const std::vector<RelayEvent>& events, const TitleOf& titleOf);

std::vector<const RelayEvent*> filterEvents(const std::vector<RelayEvent>& events, EventKind kind,
                                            const std::optional<QString>& deviceTitle, const TitleOf& titleOf);

// What the events page shows of one load under one set of filters, made on
// the page's worker and never changed after.
struct EventsView {
    int loadSeq = 0;
    LoadState state = LoadState::loading;
    QString error;
    std::shared_ptr<const std::vector<RelayEvent>> events;
    QStringList deviceChoices;
    // The titles the rows show, by device id, and the device list they were read from.
    QHash<QString, QString> titles;
    DeviceList titlesOf;
};

class EventsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RelayClient* relay READ relay WRITE setRelay NOTIFY relayChanged)
    Q_PROPERTY(EventKinds::Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
    Q_PROPERTY(Load::State state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QStringList deviceChoices READ deviceChoices NOTIFY changed)
    // Rows {icon, color, text, time, heading}; heading only without a device
    // filter. Changed in place when a filter changes.
    Q_PROPERTY(KeyedRows* rows READ rows CONSTANT)
    // Whether the rows shown are those of the newest load and filters (false
    // while the worker computes or the rows go in).
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)

public:
    explicit EventsPageModel(QObject* parent = nullptr);
    ~EventsPageModel() override;

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    EventKind kind() const { return _kind; }
    void setKind(EventKind kind);
    QVariant device() const;
    void setDevice(const QVariant& device);
    // Loading until the newest load's rows are computed.
    LoadState state() const;
    QString errorText() const { return _view->error; }
    QStringList deviceChoices() const { return _view->deviceChoices; }
    bool settled() const { return _shownSeq == _computeSeq && !_rows.applying(); }
    KeyedRows* rows() { return &_rows; }

    Q_INVOKABLE void reload();

signals:
    void relayChanged();
    void changed();
    void settledChanged();

private:
    void _load();
    void _recompute();
    void _followTitles();
    void _release(std::shared_ptr<const void> data);

    QPointer<RelayClient> _relay;
    EventKind _kind = EventKind::all;
    std::optional<QString> _device;
    int _loadSeq = 0;
    // The newest reply: its load, state, error and events.
    int _inputSeq = 0;
    LoadState _inputState = LoadState::loading;
    QString _inputError;
    std::shared_ptr<const std::vector<RelayEvent>> _events;
    std::shared_ptr<const EventsView> _view;  // what is shown
    DeviceList _seenDevices;                  // the device list last looked at for renames
    int _computeSeq = 0;                      // the newest computation asked for
    int _shownSeq = 0;                        // the computation shown
    KeyedRows _rows;
    // Last, so that it stops (after its jobs) before the rest goes.
    WorkerThread _work{QStringLiteral("events page")};
};
