// Folders the simulated agent sends as ZIP archives: stored entries (no
// compression) with their CRC-32, built in memory.
#include "agent_files.h"

#include <array>

namespace relaysim {

namespace {

// Table-driven CRC-32 as ZIP requires, low bit first and inverted at both ends. Empty data gives
// 0, and the text "123456789" gives CBF43926.
quint32 crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// ZIP numbers are little-endian: 0x0800 is written as 00 08.
void put16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

QByteArray AgentFiles::zipOf(const QString& folder) const
{
    // A plain ZIP: every file below the folder, stored (no compression),
    // names relative to the folder with "/" and in UTF-8 (flag bit 11).
    QByteArray zip, central;
    int count = 0;
    // The closing backslash keeps "C:\Prenos" from also matching "C:\Prenos2\a.txt". A drive root
    // already has it.
    const QString prefix = folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
    for (const auto& [path, node] : _nodes) {
        // Folders get no entries of their own, so an empty sub-folder does not appear in the
        // archive.
        if (node.dir || !path.startsWith(prefix)) continue;
        const QByteArray name = path.mid(prefix.size()).replace(QLatin1Char('\\'), QLatin1Char('/')).toUtf8();
        Outgoing probe;
        probe.path = path;
        const QByteArray data = chunkOf(probe, 0, node.size);
        const quint32 crc = crc32(data);
        // Taken before the header is written, because the central directory must point at the
        // header's first byte. After a first file with a 5-byte name and 100 bytes of data, the
        // next offset is 30 + 5 + 100 = 135.
        const quint32 offset = quint32(zip.size());
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put16(zip, 0x0800);
        put16(zip, 0);  // stored
        put16(zip, 0);  // time
        put16(zip, 0x21);  // date 1980-01-01
        put32(zip, crc);
        put32(zip, quint32(data.size()));
        put32(zip, quint32(data.size()));
        put16(zip, quint32(name.size()));
        put16(zip, 0);
        zip += name;
        zip += data;

        // The directory entry repeats the values above and is gathered separately, since it must
        // follow all file data.
        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(data.size()));
        put32(central, quint32(data.size()));
        put16(central, quint32(name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += name;
        ++count;
    }
    // Read before the directory is appended, so it marks where the directory starts. A folder
    // without files yields just the 22-byte end record, so the result is never empty and fillChunk
    // can recognise it.
    const quint32 centralOffset = quint32(zip.size());
    zip += central;
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, quint32(count));
    put16(zip, quint32(count));
    put32(zip, quint32(central.size()));
    put32(zip, centralOffset);
    put16(zip, 0);
    return zip;
}

}  // namespace relaysim
