#pragma once
// What the Google Drive tests share: the fake started and emptied, and
// clients configured as the program configures them.
#include "cloud/googledrive.h"
#include "servers/gdrivefake.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

class GoogleDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(GoogleDriveFake::Start(&error)) << error.toStdString();
        GoogleDriveFake::Reset();
    }

    static std::unique_ptr<TGoogleDrive> NewClient()
    {
        auto g = std::make_unique<TGoogleDrive>();
        g->ClientID = GoogleDriveFake::ClientId();
        g->ClientSecret = GoogleDriveFake::ClientSecret();
        g->LoopbackPort = 8889;
        g->SetScope(TGoogleDrive::FileScope());
        g->SetRefreshToken(GoogleDriveFake::IssueRefreshToken());
        return g;
    }

    static QJsonObject State() { return GoogleDriveFake::Fake().State(); }
    static QJsonObject Control(const QJsonObject &c) { return GoogleDriveFake::Fake().Control(c); }

    static QJsonObject Item(const QString &id)
    {
        return State().value(QStringLiteral("items")).toObject().value(id).toObject();
    }

    // The items whose name is `name`.
    static QList<QJsonObject> ItemsNamed(const QString &name)
    {
        QList<QJsonObject> found;
        const QJsonObject items = State().value(QStringLiteral("items")).toObject();
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it.value().toObject().value(QStringLiteral("name")).toString() == name)
                found << it.value().toObject();
        }
        return found;
    }

    // The API requests the fake received with `method` on `path`.
    static QList<QJsonObject> Requests(const QString &method, const QString &path)
    {
        QList<QJsonObject> found;
        for (const QJsonValue &v : State().value(QStringLiteral("requests")).toArray()) {
            const QJsonObject r = v.toObject();
            if (r.value(QStringLiteral("method")).toString() == method && r.value(QStringLiteral("path")).toString() == path)
                found << r;
        }
        return found;
    }

    static int AccessTokensIssued()
    {
        return int(State().value(QStringLiteral("access_tokens")).toArray().size());
    }
};
