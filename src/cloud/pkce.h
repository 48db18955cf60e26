#pragma once
// A PKCE pair (RFC 7636, method S256), made fresh for every interactive
// authorization: the verifier is 32 random bytes in URL-safe Base64 without
// padding, the challenge the URL-safe Base64 of the SHA-256 of the
// verifier's text.
#include <QByteArray>

struct PkcePair {
    QByteArray Verifier;
    QByteArray Challenge;
};

PkcePair NewPkcePair();
QByteArray PkceChallenge(const QByteArray &verifier);
