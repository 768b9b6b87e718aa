/*
 * Runs one OpenSSL digest context from construction, through any number of addData() calls, to a
 * single result() that finalizes it.
 */
#include "sha256.h"

#include <openssl/evp.h>

namespace relaysim {

Sha256::Sha256() : _ctx(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(_ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(_ctx);
}

void Sha256::addData(QByteArrayView bytes)
{
    EVP_DigestUpdate(_ctx, bytes.data(), size_t(bytes.size()));
}

QByteArray Sha256::result()
{
    // The buffer has room for OpenSSL's largest digest and is cut to the length actually written,
    // 32 bytes here.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int n = 0;
    EVP_DigestFinal_ex(_ctx, reinterpret_cast<unsigned char*>(digest.data()), &n);
    digest.truncate(int(n));
    return digest;
}

}  // namespace relaysim
