#pragma once
// A RelayClient on a manual clock, wired to a FakeRelay over real loopback,
// with helpers that wait (on the event loop) for what the test expects.

#include "core/clock.h"
#include "fake_relay.h"
#include "relay/relay_client.h"

#include <QtTest>

struct RelayFixture {
    ManualClock clock;
    FakeRelay server;
    RelayClient client{clock};

    // Waits until the server has received `count` text messages in all.
    bool waitForTexts(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return server.texts().size() >= count; }, timeoutMs);
    }

    bool waitForState(RelayState state, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return client.state() == state; }, timeoutMs);
    }

    // Connects, answers the authentication with `authed` and waits until the
    // client has asked for the device list.
    bool login(Json authed = Json{{"type", "authed"}})
    {
        const int before = int(server.texts().size());
        if (client.state() != RelayState::connecting)
            client.connect(server.url(), QStringLiteral("tehničar"), QStringLiteral("tajna"));
        return loginAgain(std::move(authed), before);
    }

    // Completes a (re)connection already under way.
    bool loginAgain(Json authed = Json{{"type", "authed"}}, int textsBefore = -1)
    {
        const int before = textsBefore >= 0 ? textsBefore : int(server.texts().size());
        if (!waitForTexts(before + 1))
            return false;
        server.sendJson(authed);
        return waitForState(RelayState::authed) && waitForTexts(before + 2);
    }

    // A sync point: once the client shows the marker error, it has handled
    // every message the server sent before; once its own "list" after that
    // reaches the server, everything it sent meanwhile has arrived too.
    // (It leaves lastError at "sync-marker".)
    bool roundTrip()
    {
        server.sendJson(Json{{"type", "error"}, {"message", "sync-marker"}});
        if (!QTest::qWaitFor([&] { return client.lastError() == QStringLiteral("sync-marker"); }, 5000))
            return false;
        const int before = int(server.texts().size());
        client.refreshList();
        return waitForTexts(before + 1);
    }

    static Json agents(std::initializer_list<const char*> ids)
    {
        Json list = Json::array();
        for (const char* id : ids)
            list.push_back(Json{{"id", id}, {"name", std::string("PC-") + id}});
        return Json{{"type", "list"}, {"agents", list}};
    }
};
