#include "session/jpeg_size.h"

std::optional<QSizeF> jpegSize(const QByteArray& bytes)
{
    const auto n = bytes.size();
    const auto at = [&](qsizetype i) { return int(static_cast<unsigned char>(bytes[i])); };
    if (n < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return std::nullopt;
    qsizetype p = 2;
    // Walk the marker segments up to the first start-of-frame (SOF0..SOF15,
    // except DHT 0xC4, JPG 0xC8 and DAC 0xCC, which share that range).
    while (p + 9 < n && at(p) == 0xFF) {
        const int marker = at(p + 1);
        const int length = at(p + 2) * 256 + at(p + 3);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const int height = at(p + 5) * 256 + at(p + 6);
            const int width = at(p + 7) * 256 + at(p + 8);
            return QSizeF(width, height);
        }
        p += length + 2;
    }
    return std::nullopt;
}
