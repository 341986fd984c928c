/*
 * Streams bytes through an OpenSSL digest context; a null context is the failed or spent state, so
 * an error in any step makes result() return an empty array.
 */
#include "updates/sha256_hasher.h"

#include <openssl/evp.h>

void Sha256Hasher::ContextFree::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Sha256Hasher::Sha256Hasher() : context_(EVP_MD_CTX_new()) {
    if (context_ && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
        context_.reset();
    }
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::addData(const char* data, qsizetype size) {
    if (context_ && EVP_DigestUpdate(context_.get(), data, size_t(size)) != 1) {
        context_.reset();
    }
}

QByteArray Sha256Hasher::result() {
    QByteArray digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    // A failed digest matches no published one.
    if (!context_ ||
        EVP_DigestFinal_ex(context_.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1) {
        return {};
    }
    // Without its context a later addData() does nothing and a second result() returns empty,
    // instead of using a finished digest.
    context_.reset();
    digest.resize(int(length));
    return digest;
}
