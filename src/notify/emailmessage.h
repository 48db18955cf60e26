#pragma once
// An e-mail as the program sends it: a plain-text body in UTF-8 and at most
// one attached file, and the header texts it needs. The transfer is
// smtpclient.h; what goes into a report or a test message is emailreport.h
// and emailtest.h.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct EmailAttachment {
    QString FileName;
    QByteArray Content; // UTF-8 text
};

struct EmailMessage {
    QString SenderName;    // shown beside the address ("Quorvane")
    QString SenderAddress; // may be empty: the envelope sender is then "<>"
    QStringList Recipients;
    QString Subject;
    QString Body;
    std::optional<EmailAttachment> Attachment;
};

// The recipients of the recipient field: addresses separated by commas (or
// semicolons, which mail programs also take), blanks around them dropped.
QStringList SplitRecipients(const QString &field);

// Whether `address` can stand in an envelope and a header as it is: not
// empty, one "@", no blanks, control characters, angle brackets, commas or
// semicolons (nothing that could end a header line or add a recipient).
bool IsUsableAddress(const QString &address);

// A header value that may hold any letters, as RFC 2047 encoded words in
// UTF-8, folded so that no line gets longer than 76 characters. Printable
// ASCII that needs no encoding is returned as it stands.
QByteArray EncodeHeaderText(const QString &text);

// The date header's value for now (RFC 5322, with the local offset).
QByteArray MessageDateNow();
