// Times in the relay's records: any text, as a JSON string or not.
#include "fuzz_support.h"
#include "relay/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApp();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const auto fromText = parseTime(text);
    if (fromText)
        fuzz::require(fromText->isValid());
    // The JSON overload reads the same text the same way.
    const Json value = wire::fromQString(text);
    const auto fromJson = parseTime(&value);
    fuzz::require(fromJson.has_value() == fromText.has_value());
    if (fromJson && fromText)
        fuzz::require(*fromJson == *fromText);
    return 0;
}
