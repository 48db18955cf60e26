#include "cloud/pkce.h"

#include <QCryptographicHash>
#include <openssl/rand.h>
#include <stdexcept>

namespace {
QByteArray UrlSafe(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
} // namespace

QByteArray PkceChallenge(const QByteArray &verifier)
{
    return UrlSafe(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

PkcePair NewPkcePair()
{
    // From the system's secure generator, not a clock-seeded one: the
    // verifier is what proves that the code was asked for by us.
    unsigned char random[32];
    if (RAND_bytes(random, sizeof random) != 1)
        throw std::runtime_error("no random bytes for the authorization");
    PkcePair pair;
    pair.Verifier = UrlSafe(QByteArray(reinterpret_cast<const char *>(random), sizeof random));
    pair.Challenge = PkceChallenge(pair.Verifier);
    return pair;
}
