#include "options/ftpaccounts.h"

int FindFTPAccountIndex(const QVector<TFTPAccount> &accounts, qint32 id)
{
    for (int i = static_cast<int>(accounts.size()) - 1; i >= 0; --i) {
        if (accounts[i].ID == id)
            return i;
    }
    return -1;
}

int AddFTPAccount(TOptions &options, TFTPAccount account)
{
    account.ID = ++options.LastFTPAccountID;
    options.FTPAccounts.append(account);
    return static_cast<int>(options.FTPAccounts.size()) - 1;
}

std::optional<qint32> ParseFTPPort(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int port = t.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QString FTPPortError()
{
    return Translate(QStringLiteral("Please specify a port number from 1 to 65535"));
}

QString FTPAccountError(const TFTPAccount &account)
{
    if (account.AccName.trimmed().isEmpty())
        return Translate(QStringLiteral("Please specify FTP Account Name"));
    if (account.Host.trimmed().isEmpty())
        return Translate(QStringLiteral("Please specify FTP Host"));
    if (account.Port < 1 || account.Port > 65535)
        return FTPPortError();
    return QString();
}

int RemoveFTPAccount(TOptions &options, int index)
{
    if (index < 0 || index >= options.FTPAccounts.size())
        return -1;
    options.FTPAccounts.removeAt(index);
    const int count = static_cast<int>(options.FTPAccounts.size());
    if (count == 0)
        return -1;
    return index < count ? index : count - 1;
}
