#pragma once
// View model of the events page: the relay's availability and session log,
// filtered by kind and by device title.

#include "core/keyed_rows.h"
#include "core/load_state.h"
#include "relay/records.h"
#include "relay/relay_client.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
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

public:
    explicit EventsPageModel(QObject* parent = nullptr);

    RelayClient* relay() const { return _relay; }
    void setRelay(RelayClient* relay);
    EventKind kind() const { return _kind; }
    void setKind(EventKind kind);
    QVariant device() const;
    void setDevice(const QVariant& device);
    LoadState state() const { return _state; }
    QString errorText() const { return _error; }
    QStringList deviceChoices() const { return _deviceChoices; }
    KeyedRows* rows() { return &_rows; }

    Q_INVOKABLE void reload();

signals:
    void relayChanged();
    void changed();

private:
    void _load();
    void _recompute();
    void _followTitles();
    QString title(const QString& deviceId) const;

    QPointer<RelayClient> _relay;
    EventKind _kind = EventKind::all;
    std::optional<QString> _device;
    LoadState _state = LoadState::loading;
    QString _error;
    int _loadSeq = 0;
    std::vector<RelayEvent> _events;
    QStringList _deviceChoices;
    KeyedRows _rows;
    // The titles the rows show, by device id, and the device list they were read from.
    QHash<QString, QString> _titles;
    DeviceList _titlesOf;
};
