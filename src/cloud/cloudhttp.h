#pragma once
// The HTTPS client every cloud client owns: one libcurl handle, requests
// strictly one after the other, each on a fresh connection, cookies kept
// between them. Bodies stream from and to QIODevices, so memory stays
// bounded by what the caller holds (a chunk), never by the file.
//
// Send() raises (clouderrors.h):
//   - QvError with libcurl's text for connection, TLS and time-out failures
//     (a certificate that is not trusted names the host and the remedy);
//   - CloudCancelledError when a progress handler set Cancel;
//   - CloudThrottleError for 429/503 replies that ask to wait: this is the
//     one place that rule lives, so every service obeys it alike.
// Every other reply, whatever its status, is returned; RaiseForStatus()
// turns a status the caller does not accept into CloudHttpStatusError.
#include "cloud/httplog.h"
#include "net/curlhandle.h"
#include "net/proxy.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

struct CloudHttpSettings {
    int ConnectTimeoutMs = 15000;
    // A transfer that moves no byte for this long fails.
    int ReadTimeoutMs = 30000;
    // Redirections followed at most; 0 follows none.
    int MaxRedirects = 2;
    // Transfer rates in bytes per second; 0 is unlimited.
    qint64 MaxSendBytesPerSecond = 0;
    qint64 MaxReceiveBytesPerSecond = 0;
};

// Progress of one body: bytes done and bytes in all. Setting `cancel` stops
// the transfer; Send() then raises CloudCancelledError.
using CloudProgress = std::function<void(qint64 position, qint64 total, bool &cancel)>;

struct CloudRequest {
    QByteArray Method = "POST";  // GET, POST, PUT, PATCH, DELETE
    QString Url;
    // Complete header lines, "Name: value". A line "Name:" removes a header
    // libcurl would add by itself (such as its default Content-Type).
    QList<QByteArray> Headers;
    // The body: BodyDevice from its current position for BodySize bytes
    // when set, else BodyBytes. Content of files is marked BinaryBody so
    // that the log writes its length only.
    QIODevice *BodyDevice = nullptr;
    qint64 BodySize = 0;
    QByteArray BodyBytes;
    bool BinaryBody = false;
    // Where a 2xx reply's body goes (nothing: into CloudReply::Body). Other
    // replies always land in CloudReply::Body, so an error page never mixes
    // with a file.
    QIODevice *Sink = nullptr;
    CloudProgress OnUpload;
    CloudProgress OnDownload;
    // Redirections of this request: the client's setting, or none (a
    // reply such as 302 is then returned as it is).
    bool FollowRedirects = true;
};

struct CloudReply {
    int Status = 0;
    QString StatusLine;          // "200 OK"
    QByteArray Body;
    QHash<QByteArray, QByteArray> Headers;  // names in lower case
    QByteArray Header(const char *lowerName) const { return Headers.value(QByteArray(lowerName)); }
    bool Ok() const { return Status >= 200 && Status < 300; }
};

class CloudHttp {
public:
    CloudHttp();
    ~CloudHttp();
    CloudHttp(const CloudHttp &) = delete;
    CloudHttp &operator=(const CloudHttp &) = delete;

    CloudHttpSettings &Settings() { return m_settings; }
    void SetProxy(const ProxySetting &proxy) { m_proxy = proxy; }
    const ProxySetting &Proxy() const { return m_proxy; }
    HttpLog &Log() { return m_log; }

    CloudReply Send(const CloudRequest &request);

    // Raises CloudHttpStatusError unless the reply's status is in `accepted`
    // (by default any 2xx).
    static void RaiseForStatus(const CloudReply &reply, std::initializer_list<int> accepted = {});

private:
    CloudHttpSettings m_settings;
    ProxySetting m_proxy;
    HttpLog m_log;
    CurlHandle m_curl;
};
