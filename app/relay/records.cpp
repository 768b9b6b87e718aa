#include "relay/records.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ---- time texts -----------------------------------------------------------

// Reads `count` ASCII digits at `pos`; -1 when any of them is not a digit.
int digits(const QString& s, qsizetype pos, int count)
{
    if (pos + count > s.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s.at(pos + i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool isDigitAt(const QString& s, qsizetype pos)
{
    return pos < s.size() && s.at(pos) >= u'0' && s.at(pos) <= u'9';
}

// Local date and time, the same answer whatever was read before. A time
// that happens twice in autumn (02:30 on the day summer time ends) is the
// first occurrence, with the summer offset. A time that the clocks skip in
// spring (02:30 on the day summer time begins) is read with the offset in
// force before the jump, so it lands an hour later (03:30) instead of being
// lost.
QDateTime localTime(const QDate& date, const QTime& time)
{
    const QDateTime asUtc(date, time, Qt::UTC);
    const int before = asUtc.addSecs(-86'400).toLocalTime().offsetFromUtc();
    const int after = asUtc.addSecs(86'400).toLocalTime().offsetFromUtc();
    // The larger offset is the earlier instant: try it first.
    for (const int offset : {std::max(before, after), std::min(before, after)}) {
        const QDateTime t = asUtc.addSecs(-offset).toLocalTime();
        if (t.date() == date && t.time() == time)
            return t;
    }
    return asUtc.addSecs(-before).toLocalTime();
}

// A time text's parts, before they become a local time.
struct IsoTime {
    enum Kind { dateOnly, local, zoned };
    QDate date;
    QTime time;
    Kind kind = dateOnly;
    int offsetSec = 0;  // zoned: the text's offset from UTC

    // The same for equal instants of the same kind, without asking the
    // system's zone (unlike anything in local time).
    qint64 key() const
    {
        return (QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offsetSec) * 1000) * 4 + kind;
    }

    QDateTime toLocal() const
    {
        switch (kind) {
        case dateOnly: return date.startOfDay();
        case local: return localTime(date, time);
        case zoned: break;
        }
        return QDateTime(date, time, Qt::UTC).addSecs(-offsetSec).toLocalTime();
    }
};

// "YYYY-MM-DD" then optionally ("T" | " ") "HH:MM[:SS[.fraction]]" and a zone
// "Z", "±hh:mm", "±hhmm" or "±hh". Without a zone the text is local time.
std::optional<IsoTime> parseIso(const QString& s)
{
    const int year = digits(s, 0, 4);
    const int month = digits(s, 5, 2);
    const int day = digits(s, 8, 2);
    if (s.size() < 10 || year < 0 || month < 0 || day < 0 || s.at(4) != u'-' || s.at(7) != u'-')
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (s.size() == 10)
        return IsoTime{date, QTime(0, 0), IsoTime::dateOnly, 0};

    qsizetype pos = 10;
    const QChar sep = s.at(pos);
    if (sep != u'T' && sep != u't' && sep != u' ')
        return std::nullopt;
    ++pos;
    const int hour = digits(s, pos, 2);
    if (hour < 0 || pos + 2 >= s.size() || s.at(pos + 2) != u':')
        return std::nullopt;
    const int minute = digits(s, pos + 3, 2);
    if (minute < 0)
        return std::nullopt;
    pos += 5;
    int second = 0;
    int msec = 0;
    if (pos < s.size() && s.at(pos) == u':') {
        second = digits(s, pos + 1, 2);
        if (second < 0)
            return std::nullopt;
        pos += 3;
        if (pos < s.size() && (s.at(pos) == u'.' || s.at(pos) == u',')) {
            ++pos;
            if (!isDigitAt(s, pos))
                return std::nullopt;
            // Milliseconds from the first three digits; finer digits are dropped.
            int scale = 100;
            for (; isDigitAt(s, pos); ++pos) {
                msec += (s.at(pos).unicode() - u'0') * scale;
                scale /= 10;
            }
        }
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;

    if (pos == s.size())
        return IsoTime{date, time, IsoTime::local, 0};

    int offsetSec = 0;
    const QChar z = s.at(pos);
    if (z == u'Z' || z == u'z') {
        ++pos;
    } else if (z == u'+' || z == u'-') {
        const int oh = digits(s, pos + 1, 2);
        if (oh < 0 || oh > 23)
            return std::nullopt;
        pos += 3;
        int om = 0;
        if (pos < s.size()) {
            if (s.at(pos) == u':')
                ++pos;
            om = digits(s, pos, 2);
            if (om < 0 || om > 59)
                return std::nullopt;
            pos += 2;
        }
        offsetSec = (oh * 3600 + om * 60) * (z == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    return IsoTime{date, time, IsoTime::zoned, offsetSec};
}

std::optional<IsoTime> isoOf(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = wire::toQString(*value);
    if (text.isEmpty())
        return std::nullopt;
    return parseIso(text);
}

std::optional<QDateTime> validOnly(const QDateTime& t)
{
    return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt;
}

// ---- reading records --------------------------------------------------------

// Reads the keys of one JSON object; the first wrong or missing key is kept
// as the error and the record is then dropped whole. Optional times are the
// exception: what cannot be read as a time is no time.
class FieldReader {
public:
    FieldReader(const Json& object, LocalTimeMemo* times) : _object(object), _times(times)
    {
        if (!object.is_object())
            _error = QStringLiteral("zapis nije objekat");
    }

    bool ok() const { return _error.isEmpty(); }
    const QString& error() const { return _error; }

    std::optional<QString> optString(const char* key)
    {
        const Json* v = wire::member(_object, key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            return fail(key, "nije tekst");
        return wire::toQString(*v);
    }

    QString string(const char* key)
    {
        if (!present(key)) {
            fail(key, "nedostaje");
            return {};
        }
        return optString(key).value_or(QString());
    }

    std::optional<bool> optBool(const char* key)
    {
        const Json* v = wire::member(_object, key);
        if (!v)
            return std::nullopt;
        if (!v->is_boolean())
            return fail(key, "nije logička vrednost");
        return v->get<bool>();
    }

    // Any JSON number, truncated toward zero (125.9 gives 125); values
    // beyond the 64-bit range are clamped rather than wrapped.
    std::optional<qint64> optInteger(const char* key)
    {
        const Json* v = wire::member(_object, key);
        if (!v)
            return std::nullopt;
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            constexpr auto max = std::numeric_limits<qint64>::max();
            return u > std::uint64_t(max) ? max : qint64(u);
        }
        if (v->is_number_integer())
            return v->get<std::int64_t>();
        if (v->is_number_float()) {
            const double d = std::trunc(v->get<double>());
            if (!(d > -9.2233720368547758e18))
                return std::numeric_limits<qint64>::min();
            if (!(d < 9.2233720368547758e18))
                return std::numeric_limits<qint64>::max();
            return qint64(d);
        }
        return fail(key, "nije broj");
    }

    // A time that cannot be read, a text parseTime does not understand or a
    // value of another JSON type alike, is simply no time.
    std::optional<QDateTime> optTime(const char* key)
    {
        const Json* v = wire::member(_object, key);
        return _times ? _times->parse(v) : parseTime(v);
    }

    QDateTime time(const char* key)
    {
        if (!present(key)) {
            fail(key, "nedostaje");
            return {};
        }
        auto t = optTime(key);
        if (!t) {
            fail(key, "nije ispravno vreme");
            return {};
        }
        return *t;
    }

    bool present(const char* key) const { return wire::member(_object, key) != nullptr; }

private:
    std::nullopt_t fail(const char* key, const char* what)
    {
        if (_error.isEmpty())
            _error = QStringLiteral("polje \"%1\" %2").arg(QString::fromUtf8(key), QString::fromUtf8(what));
        return std::nullopt;
    }

    const Json& _object;
    LocalTimeMemo* _times;
    QString _error;
};

template <typename T>
std::optional<T> finish(const FieldReader& r, T record, QString* error)
{
    if (r.ok())
        return record;
    if (error)
        *error = r.error();
    return std::nullopt;
}

}  // namespace

std::optional<QDateTime> parseTime(const Json* value)
{
    const auto iso = isoOf(value);
    return iso ? validOnly(iso->toLocal()) : std::nullopt;
}

std::optional<QDateTime> parseTime(const QString& text)
{
    const auto iso = text.isEmpty() ? std::nullopt : parseIso(text);
    return iso ? validOnly(iso->toLocal()) : std::nullopt;
}

void LocalTimeMemo::beginList()
{
    // A new system zone gives other local times for the same instants.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    if (zone != _zone || offset != _offsetNow) {
        _zone = zone;
        _offsetNow = offset;
        _current.clear();
    }
    _previous.clear();
    _previous.swap(_current);
}

std::optional<QDateTime> LocalTimeMemo::parse(const Json* value)
{
    const auto iso = isoOf(value);
    if (!iso)
        return std::nullopt;
    const qint64 key = iso->key();
    if (const auto it = _current.find(key); it != _current.end())
        return validOnly(it->second);
    QDateTime t;
    if (const auto it = _previous.find(key); it != _previous.end())
        t = it->second;
    else
        t = iso->toLocal();
    _current.emplace(key, t);
    return validOnly(t);
}

QString endReasonLabel(const std::optional<QString>& code)
{
    if (!code)
        return QString();
    static const std::pair<const char16_t*, const char16_t*> labels[] = {
        {u"viewer-ended", u"završio tehničar"},
        {u"viewer-disconnected", u"prekid veze (tehničar)"},
        {u"viewer-switched", u"prešao na drugi uređaj"},
        {u"agent-offline", u"uređaj otišao offline"},
        {u"agent-reconnected", u"uređaj se ponovo povezao"},
        {u"server-shutdown", u"restart servera"},
        {u"server-restart", u"pad servera"},
    };
    for (const auto& [key, label] : labels) {
        if (*code == QStringView(key))
            return QString::fromUtf16(label);
    }
    return *code;
}

std::optional<Device> Device::fromJson(const Json& object, QString* error, LocalTimeMemo* times)
{
    FieldReader r(object, times);
    Device d;
    if (r.ok()) {
        d.id = r.string("id");
        d.name = r.optString("name").value_or(d.id);
        d.displayName = r.optString("displayName").value_or(QString());
        d.client = r.optString("client").value_or(QString());
        d.note = r.optString("note").value_or(QString());
        d.online = r.optBool("online").value_or(true);
        // "connectedAt" is the older name; it counts only when "onlineSince" is absent.
        d.onlineSince = r.present("onlineSince") ? r.optTime("onlineSince") : r.optTime("connectedAt");
        d.lastSeen = r.optTime("lastSeen");
        d.firstSeen = r.optTime("firstSeen");
        d.busy = r.optBool("busy").value_or(false);
        d.sessionStart = r.optTime("sessionStart");
        d.technician = r.optString("technician");
        d.version = r.optString("version");
        d.os = r.optString("os");
        d.user = r.optString("user");
        d.machine = r.optString("machine");
        d.ip = r.optString("ip");
    }
    return finish(r, std::move(d), error);
}

QString SessionRecord::clientOrDefault() const
{
    return client.isEmpty() ? kNoClient : client;
}

SessionRecord SessionRecord::withDevice(const Device* device) const
{
    SessionRecord copy = *this;
    if (device) {
        copy.deviceName = device->title();
        if (copy.client.isEmpty())
            copy.client = device->client;
    }
    return copy;
}

std::optional<SessionRecord> SessionRecord::fromJson(const Json& object, QString* error)
{
    FieldReader r(object, nullptr);
    SessionRecord s;
    if (r.ok()) {
        s.id = r.string("id");
        s.deviceId = r.string("deviceId");
        s.deviceName = r.optString("deviceName").value_or(s.deviceId);
        s.client = r.optString("client").value_or(QString());
        s.technician = r.optString("technician").value_or(QString());
        s.start = r.time("start");
        s.end = r.optTime("end");
        s.durationSec = r.optInteger("durationSec").value_or(0);
        s.endReason = r.optString("endReason");
        s.active = r.optBool("active").value_or(false);
    }
    return finish(r, std::move(s), error);
}

std::optional<RelayEvent> RelayEvent::fromJson(const Json& object, QString* error)
{
    FieldReader r(object, nullptr);
    RelayEvent e;
    if (r.ok()) {
        e.ts = r.time("ts");
        e.type = r.string("type");
        e.deviceId = r.optString("deviceId").value_or(QString());
        e.technician = r.optString("technician");
        e.durationSec = r.optInteger("durationSec");  // absent stays absent
        e.onlineSec = r.optInteger("onlineSec");
        e.reason = r.optString("reason");
        e.ip = r.optString("ip");
    }
    return finish(r, std::move(e), error);
}

DeviceListStats deviceListStats(const std::vector<Device>& devices)
{
    DeviceListStats s;
    QSet<QString> clients;
    for (const Device& d : devices) {
        ++s.total;
        if (d.online)
            ++s.online;
        if (d.busy)
            ++s.inSession;
        if (!d.client.isEmpty())
            clients.insert(d.client);
    }
    s.offline = s.total - s.online;
    s.clients = int(clients.size());
    return s;
}
