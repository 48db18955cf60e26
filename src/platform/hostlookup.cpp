#include "platform/hostlookup.h"

#include <netdb.h>

QString HostLookupFailure(const QString &host)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const int r = getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &res);
    if (res)
        freeaddrinfo(res);
    return r == 0 ? QString() : QString::fromLocal8Bit(gai_strerror(r));
}
