#pragma once
// The three cloud services as the program names them, their hosts, their
// token files and what a user must do before the first sign-in.
#include <QString>
#include <optional>

enum class CloudService { Dropbox, GoogleDrive, OneDrive };

namespace CloudServices {

// The job's service name ("DropBox", "Google Drive", "One Drive"), also the
// name the session-expired message shows.
QString MenuName(CloudService service);
// The command line's word: "dropbox", "google-drive", "onedrive".
QString Word(CloudService service);
std::optional<CloudService> FromWord(const QString &word);

// The service's refresh-token file in the data folder ("rt_d.dt", ...).
QString TokenFileName(CloudService service);

// The loopback redirect of the interactive sign-in and its port.
QString RedirectUri(CloudService service);
quint16 RedirectPort(CloudService service);

// Base URLs (scheme, host, port; no trailing "/"), from the environment
// variables that point a client elsewhere (tests, a gateway), else the
// service's own hosts.
QString DropboxApiUrl();      // QV_DROPBOX_API_URL
QString DropboxContentUrl();  // QV_DROPBOX_CONTENT_URL
QString DropboxAuthUrl();     // QV_DROPBOX_AUTH_URL
QString GoogleAccountsUrl();  // QV_GOOGLE_ACCOUNTS_URL (the sign-in page)
// Google's token endpoint: "/token" on QV_GOOGLE_ACCOUNTS_URL when that is
// set (one fake serves both), else Google's own token host.
QString GoogleTokenUrl();
QString GoogleApiUrl();       // QV_GOOGLE_API_URL
QString GoogleUploadUrl();    // QV_GOOGLE_UPLOAD_URL
QString MicrosoftLoginUrl();  // QV_MICROSOFT_LOGIN_URL
QString MicrosoftGraphUrl();  // QV_MICROSOFT_GRAPH_URL

// The job's answer when a service asks for an interactive sign-in: the
// translated "The cloud session has expired..." text naming the service.
QString SessionExpiredText(CloudService service);

// The error text when the program holds no client id for `service`.
QString MissingCredentialsText(CloudService service);

} // namespace CloudServices
