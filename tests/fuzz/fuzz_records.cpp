// The records of the relay (devices, sessions, events) read from any JSON.
#include "fuzz_support.h"
#include "relay/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApp();
    const Json value = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return 0;
    // A record that is refused says why; one that is read is whole.
    QString error;
    if (const auto device = Device::fromJson(value, &error))
        fuzz::require(value.is_object());
    else
        fuzz::require(!error.isEmpty());
    error.clear();
    if (const auto session = SessionRecord::fromJson(value, &error))
        fuzz::require(session->start.isValid());
    else
        fuzz::require(!error.isEmpty());
    error.clear();
    if (const auto event = RelayEvent::fromJson(value, &error))
        fuzz::require(event->ts.isValid());
    else
        fuzz::require(!error.isEmpty());
    return 0;
}
