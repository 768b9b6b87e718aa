// Everything the relay sends, through the connection's real dispatch.
//
// The input is a conversation: lines separated by "\n", each one incoming
// message. A line that starts with "B" is a binary message (the rest of the
// line); any other line is a text message. Before the first line the
// connection is signed in, has a session open with device "a" and waits for
// the replies 1 ("sessions") and 2 ("events"), so that replies, records, the
// device list, the session events and the transfer messages are all
// reachable. The event loop then runs, so queued replies and signals are
// delivered as well.
#include "fuzz_support.h"
#include "relay/relay_client.h"

#include <QObject>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApp();
    ManualClock clock;
    {
        RelayClient client(clock);
        QObject context;
        client._onText(QByteArrayLiteral(R"({"type":"authed","serverTime":"2025-03-10T11:00:00Z"})"));
        client.fetchSessions(std::nullopt, std::nullopt, std::nullopt, &context,
                             [](Result<std::vector<SessionRecord>>) {});
        client.fetchEvents(50, std::nullopt, &context, [](Result<std::vector<RelayEvent>>) {});
        client.connectToDevice(QStringLiteral("a"));
        client.files();

        const QByteArray input = fuzz::bytes(data, size);
        for (const QByteArray& line : input.split('\n')) {
            if (line.startsWith('B'))
                client._onBinary(line.mid(1));
            else
                client._onText(line);
        }
        QCoreApplication::processEvents();
        // Whatever the server said, the connection stays consistent.
        fuzz::require(client.onlineCount() <= int(client.devices().size()));
        client.dispose();
        QCoreApplication::processEvents();
    }
    clock.advance(Millis(60'000));
    return 0;
}
