#pragma once
// What the tests of the cloud clients share: the fake started and emptied,
// and clients configured as the program configures them.
#include "cloud/dropbox.h"
#include "servers/dropboxfake.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

class DropboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(DropboxFake::Start(&error)) << error.toStdString();
        DropboxFake::Reset();
        DropboxFake::Control({{QStringLiteral("page_size"), 3}, {QStringLiteral("reject_access"), false}});
    }

    // A client signed in with a refresh token the fake issued.
    std::unique_ptr<TDropbox> NewClient()
    {
        auto d = std::make_unique<TDropbox>();
        d->ClientID = DropboxFake::ClientId();
        d->ClientSecret = DropboxFake::ClientSecret();
        d->Scopes = TDropbox::FilesScopes();
        d->SetRefreshToken(DropboxFake::IssueRefreshToken());
        return d;
    }

    static QByteArray Pattern(qint64 size, quint32 seed = 7)
    {
        QByteArray d(size, Qt::Uninitialized);
        quint32 x = seed;
        for (qint64 i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            d[i] = char(x >> 24);
        }
        return d;
    }

    // The requests the fake received for `route`, in order.
    static QList<QJsonObject> Requests(const QString &route)
    {
        QList<QJsonObject> found;
        for (const QJsonValue &v : DropboxFake::State().value(QStringLiteral("requests")).toArray()) {
            if (v.toObject().value(QStringLiteral("route")).toString() == route)
                found << v.toObject().value(QStringLiteral("arg")).toObject();
        }
        return found;
    }

    static QJsonObject File(const QString &displayPath)
    {
        return DropboxFake::State().value(QStringLiteral("files")).toObject().value(displayPath).toObject();
    }

    static int AccessTokensIssued()
    {
        return int(DropboxFake::State().value(QStringLiteral("access_tokens")).toArray().size());
    }
};
