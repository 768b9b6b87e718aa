#pragma once
// A request waiting for its reply: whom to answer and its time limit. Shared
// by the two halves of RelayClient (the connection fails every waiting
// request when it is lost; the requests half starts and answers them).
#include "core/clock.h"
#include "core/result.h"
#include "relay/relay_client.h"

#include <QObject>
#include <QPointer>

struct RelayClient::Pending {
    explicit Pending(Clock& clock) : timeout(clock) {}
    QPointer<QObject> context;
    bool hasContext = false;
    ResultCallback<Json> callback;
    Timer timeout;
};
