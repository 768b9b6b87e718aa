#pragma once
// Waits for an asynchronous operation of the console (one that completes
// through a ResultCallback on a later turn of the event loop). The event loop
// runs until the callback has been called; the generous limit only keeps a
// broken operation from hanging the suite and is not a timing assertion.

#include "core/result.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <memory>
#include <optional>

template <typename T>
std::optional<Result<T>> awaitResult(const std::function<void(ResultCallback<T>)>& start)
{
    auto out = std::make_shared<std::optional<Result<T>>>();
    start([out](Result<T> r) { out->emplace(std::move(r)); });
    QDeadlineTimer limit(60'000);
    while (!out->has_value() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return std::move(*out);
}
