#pragma once
// Results of asynchronous operations: a value or a Failure carrying the text
// the pages show ("Bad state: nije povezan na server", "TimeoutException:
// server ne odgovara", or the plain message for other kinds).

#include <QString>

#include <functional>
#include <utility>
#include <variant>

struct Failure {
    enum class Kind {
        state,    // shown as "Bad state: " + message
        timeout,  // shown as "TimeoutException: " + message
        format,   // a reply that does not fit the records (a type error)
        other,    // shown as the message itself
    };
    Kind kind = Kind::other;
    QString message;

    static Failure state(QString m) { return {Kind::state, std::move(m)}; }
    static Failure timeout(QString m) { return {Kind::timeout, std::move(m)}; }
    static Failure format(QString m) { return {Kind::format, std::move(m)}; }
    static Failure other(QString m) { return {Kind::other, std::move(m)}; }

    // The text form the user sees.
    QString text() const
    {
        switch (kind) {
        case Kind::state: return QStringLiteral("Bad state: ") + message;
        case Kind::timeout: return QStringLiteral("TimeoutException: ") + message;
        case Kind::format:
        case Kind::other: break;
        }
        return message;
    }
    bool operator==(const Failure&) const = default;
};

template <typename T>
class Result {
public:
    Result(T value) : _v(std::move(value)) {}
    Result(Failure failure) : _v(std::move(failure)) {}

    bool ok() const { return _v.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(_v); }
    T& value() { return std::get<0>(_v); }
    T take() { return std::move(std::get<0>(_v)); }
    const Failure& failure() const { return std::get<1>(_v); }

private:
    std::variant<T, Failure> _v;
};

template <typename T>
using ResultCallback = std::function<void(Result<T>)>;
