#include "storage/ftpaccounttest.h"

#include "net/proxy.h"
#include "storage/ftpclient.h"

FtpAccountTestResult TestFtpAccount(const TFTPAccount &account, const TProxyOptions &proxyOptions)
{
    FtpAccountTestResult result;
    QString proxyError;
    const std::optional<ProxySetting> proxy = ProxyFromOptions(proxyOptions, &proxyError);
    if (!proxy) {
        result.Error = QStringLiteral("The proxy settings cannot be used: ") + proxyError;
        return result;
    }
    try {
        FtpClient client(FtpConnectionSettings::FromAccount(account, *proxy));
        client.Connect();
        client.Disconnect();
        result.Ok = true;
    } catch (const FtpError &e) {
        result.Error = e.message();
    }
    return result;
}
