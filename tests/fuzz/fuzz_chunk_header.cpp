// Recognition of binary transfer chunks among screen frames.
#include "files/file_transfer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray message = fuzz::bytes(data, size);
    if (const auto tid = chunk::readHeader(message)) {
        // Recognised only with the full header, and the id read back writes
        // the same header.
        fuzz::require(message.size() >= chunk::kHeaderSize);
        fuzz::require(chunk::header(*tid) == message.left(chunk::kHeaderSize));
    } else {
        fuzz::require(message.size() < chunk::kHeaderSize || !message.startsWith("RPF1"));
    }
    return 0;
}
