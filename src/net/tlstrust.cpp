#include "net/tlstrust.h"

#include "platform/folders.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <list>
#include <mutex>

namespace TlsTrust {
namespace {

// Where this libcurl looks for the system's certificates by default.
QString SystemBundlePath()
{
    static const QString path = [] {
        CURL *probe = curl_easy_init();
        char *cainfo = nullptr;
        QString found;
        if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &cainfo) == CURLE_OK && cainfo)
            found = QString::fromLocal8Bit(cainfo);
        if (probe)
            curl_easy_cleanup(probe);
        return found.isEmpty() ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt") : found;
    }();
    return path;
}

bool ReadUserFile(QByteArray *pem, QString *error)
{
    QFile file(UserCertificatesPath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Unable to read %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    *pem = file.readAll();
    return true;
}

// The certificates every connection trusts, parsed once per process and
// shared by every connection. libcurl would otherwise read and parse the
// whole system bundle (some 140 PEM certificates, tens of milliseconds of
// CPU) for each TLS connection, and FTPS opens one per transfer and per
// listing. A store is built again only when the user's file changes; stores
// are never freed, because a handle may still point at an older one.
class SharedStores {
public:
    // The store for the system bundle plus `userPem`; null when `userPem`
    // holds text but no certificate can be read from it.
    X509_STORE *StoreFor(const QByteArray &userPem)
    {
        const QByteArray key = QCryptographicHash::hash(userPem, QCryptographicHash::Sha256);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry &e : m_stores) {
            if (e.key == key)
                return e.store;
        }
        X509_STORE *store = Build(userPem);
        if (store)
            m_stores.push_back({key, store});
        return store;
    }

private:
    struct Entry {
        QByteArray key;
        X509_STORE *store;
    };

    static X509_STORE *Build(const QByteArray &userPem)
    {
        X509_STORE *store = X509_STORE_new();
        if (!store)
            return nullptr;
        // The flags libcurl sets on a store of its own.
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        const QByteArray system = QFile::encodeName(SystemBundlePath());
        X509_STORE_load_file(store, system.constData()); // a system without a bundle trusts the user's alone
        if (!userPem.isEmpty()) {
            BIO *bio = BIO_new_mem_buf(userPem.constData(), int(userPem.size()));
            STACK_OF(X509_INFO) *infos = bio ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
            int added = 0;
            for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
                const X509_INFO *info = sk_X509_INFO_value(infos, i);
                if (info->x509 && X509_STORE_add_cert(store, info->x509) == 1)
                    ++added;
                if (info->crl)
                    X509_STORE_add_crl(store, info->crl);
            }
            if (infos)
                sk_X509_INFO_pop_free(infos, X509_INFO_free);
            if (bio)
                BIO_free(bio);
            if (added == 0) {
                X509_STORE_free(store);
                return nullptr;
            }
        }
        return store;
    }

    std::mutex m_mutex;
    std::list<Entry> m_stores;
};

SharedStores &Stores()
{
    static SharedStores *stores = new SharedStores; // lives as long as any handle may
    return *stores;
}

CURLcode UseSharedStore(CURL *, void *sslContext, void *store)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(sslContext), static_cast<X509_STORE *>(store));
    return CURLE_OK;
}

} // namespace

QString UserCertificatesPath()
{
    return Folders::DataFolder() + QStringLiteral("/trusted-certificates.pem");
}

QByteArray TrustedCertificates()
{
    QByteArray user;
    if (!ReadUserFile(&user, nullptr) || user.isEmpty())
        return {};
    QFile system(SystemBundlePath());
    QByteArray all;
    if (system.open(QIODevice::ReadOnly))
        all = system.readAll();
    if (!all.isEmpty() && !all.endsWith('\n'))
        all += '\n';
    return all + user;
}

bool Apply(CURL *handle, QString *error)
{
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
    QByteArray user;
    if (!ReadUserFile(&user, error))
        return false;
    if (X509_STORE *store = Stores().StoreFor(user)) {
        // libcurl loads no certificates of its own; the connection gets the
        // shared store when its TLS context is made.
        if (curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &UseSharedStore) == CURLE_OK) {
            curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, store);
            curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
            return true;
        }
        // A libcurl on another TLS library: it loads the certificates itself.
    }
    if (user.isEmpty())
        return true;
    const QByteArray pem = TrustedCertificates();
    curl_blob blob{const_cast<char *>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
    if (curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob) != CURLE_OK) {
        if (error)
            *error = QStringLiteral("This libcurl cannot take the certificates of %1").arg(UserCertificatesPath());
        return false;
    }
    return true;
}

} // namespace TlsTrust
