// The frame header reader: any bytes the agent sends as a screen frame.
#include "fuzz_support.h"
#include "session/jpeg_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray frame = fuzz::bytes(data, size);
    if (const auto read = jpegSize(frame)) {
        fuzz::require(read->width() >= 0 && read->height() >= 0);
        fuzz::require(read->width() <= 65535 && read->height() <= 65535);
    }
    return 0;
}
