#pragma once
// The Dropbox fake of the tests (dropbox_fake.py), started once per test
// program on a loopback port with a certificate of the test CA. Start()
// also trusts the CA in the data folder and points QV_DROPBOX_API_URL,
// QV_DROPBOX_CONTENT_URL and QV_DROPBOX_AUTH_URL at the fake, so that every
// client the program makes afterwards talks to it.
//
//   QString error;
//   ASSERT_TRUE(DropboxFake::Start(&error)) << error.toStdString();
//   DropboxFake::Control({{"throttle", QJsonObject{{"count", 1}, {"retry_after", 7}}}});
//   QJsonObject files = DropboxFake::State().value("files").toObject();
#include <QJsonObject>
#include <QString>

namespace DropboxFake {

bool Start(QString *error);
QString BaseUrl();
QString ClientId();
QString ClientSecret();
QString CaPath();
// The folder that holds the fake's files as a tree (a Dropbox path "/a/b"
// is FilesRoot() + "/a/b", letter case as the item was made).
QString FilesRoot();

// GET /__state and POST /__control (see dropbox_fake.py). They fail the
// running test on a transport error.
QJsonObject State();
void Control(const QJsonObject &switches);
// Clears the fake's files, sessions, faults and request log.
void Reset();

// A refresh token issued by the fake through a real authorization-code
// exchange (used by tests that start signed in).
QString IssueRefreshToken();

// Follows `url` as a browser would, without following the redirection:
// the Location header of the reply (empty on failure).
QString RedirectTarget(const QString &url);

} // namespace DropboxFake
