#pragma once
// The optional raw log of a cloud client's HTTP traffic: one entry per
// piece of data sent or received, "Sent " or "Recv ", the local date and
// time, ": " and the data as text. Large binary bodies are written as
// "(N bytes of binary data)". Secrets never reach the file: the values of
// authorization headers, tokens, codes, verifiers and client secrets are
// replaced by "***" in headers, form bodies and JSON alike.
#include <QByteArray>
#include <QFile>
#include <QString>

class HttpLog {
public:
    // Appends to `fileName`; an empty or blank name means no log.
    void SetFileName(const QString &fileName);
    QString FileName() const { return m_fileName; }
    bool Active() const { return m_file.isOpen(); }

    // Writes one entry. `binary` marks a body piece that is file content.
    void Sent(const QByteArray &data, bool binary);
    void Received(const QByteArray &data, bool binary);

    // The text with every secret replaced (also for tests).
    static QByteArray Redact(const QByteArray &text);
    // Pieces of binary bodies at least this long are written as a length.
    static constexpr int kBinaryThreshold = 16384;

private:
    void write(const char *direction, const QByteArray &data, bool binary);
    QString m_fileName;
    QFile m_file;
};
