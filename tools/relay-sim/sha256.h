#pragma once

// SHA-256 over a stream of pieces, by OpenSSL's libcrypto: it uses the CPU's
// SHA instructions where there are any, several times faster than
// QCryptographicHash, whose SHA-256 takes its input a byte at a time. The
// simulator hashes every uploaded byte on the thread that reads the socket,
// so this cost is on the path of every upload it receives.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_md_ctx_st;

namespace relaysim {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The digest of everything added (32 bytes); the hash is spent after it.
    QByteArray result();

private:
    evp_md_ctx_st* _ctx;
};

}  // namespace relaysim
