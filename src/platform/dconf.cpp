#include "platform/dconf.h"

#include <QProcess>
#include <QStandardPaths>

namespace Dconf {

namespace {
Result run(const QStringList &args, const QByteArray &input = QByteArray(), bool withInput = false)
{
    Result r;
    const QString program = Program();
    if (program.isEmpty()) {
        r.unreachable = true;
        r.error = QStringLiteral("The dconf program was not found.");
        return r;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(kTimeoutMs)) {
        r.unreachable = true;
        r.error = QStringLiteral("Unable to start dconf: ") + p.errorString();
        return r;
    }
    if (withInput)
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        r.unreachable = true;
        r.error = QStringLiteral("dconf did not answer in time.");
        return r;
    }
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
        r.error = err.isEmpty() ? QStringLiteral("dconf %1 failed (exit code %2).").arg(args.value(0)).arg(p.exitCode())
                                : err;
    return r;
}
} // namespace

QString Program()
{
    const QString configured = qEnvironmentVariable("QV_DCONF");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::findExecutable(QStringLiteral("dconf"));
}

bool Available()
{
    return !Program().isEmpty();
}

bool IsValidDir(const QString &dir)
{
    return dir.size() >= 1 && dir.startsWith(QLatin1Char('/')) && dir.endsWith(QLatin1Char('/'))
           && !dir.contains(QStringLiteral("//")) && !dir.contains(QChar(0));
}

Result List(const QString &dir)
{
    return run({QStringLiteral("list"), dir});
}

bool DirExists(const QString &dir)
{
    if (!IsValidDir(dir))
        return false;
    const Result r = List(dir);
    return r.ok && !r.output.trimmed().isEmpty();
}

Result Read(const QString &key)
{
    return run({QStringLiteral("read"), key});
}

Result Dump(const QString &dir)
{
    return run({QStringLiteral("dump"), dir});
}

Result Reset(const QString &dir)
{
    return run({QStringLiteral("reset"), QStringLiteral("-f"), dir});
}

Result Load(const QString &dir, const QByteArray &keyfile)
{
    return run({QStringLiteral("load"), dir}, keyfile, true);
}

QString StringOfVariant(const QString &variant)
{
    QString v = variant.trimmed();
    // A typed literal: "@s 'text'".
    if (v.startsWith(QStringLiteral("@s ")))
        v = v.mid(3).trimmed();
    if (v.size() < 2)
        return QString();
    const QChar quote = v.front();
    if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || v.back() != quote)
        return QString();
    QString out;
    for (qsizetype i = 1; i + 1 < v.size(); ++i) {
        QChar c = v.at(i);
        if (c == QLatin1Char('\\') && i + 2 < v.size()) {
            const QChar n = v.at(++i);
            switch (n.unicode()) {
            case 'n': c = QLatin1Char('\n'); break;
            case 't': c = QLatin1Char('\t'); break;
            case 'r': c = QLatin1Char('\r'); break;
            case 'u':
                if (i + 4 < v.size()) {
                    bool ok = false;
                    const ushort code = v.mid(i + 1, 4).toUShort(&ok, 16);
                    if (ok) {
                        c = QChar(code);
                        i += 4;
                        break;
                    }
                }
                c = n;
                break;
            default: c = n; break;
            }
        }
        out.append(c);
    }
    return out;
}

} // namespace Dconf
