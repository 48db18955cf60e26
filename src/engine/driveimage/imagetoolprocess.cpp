#include "engine/driveimage/imagetoolprocess.h"

#include "engine/driveimage/tooloutput.h"

#include <QElapsedTimer>
#include <QProcess>

namespace {
// The largest piece read from the pipe at once.
constexpr qint64 kReadSize = 2400;
// How long a stopped tool may take to clean up before it is ended.
constexpr int kStopGraceMs = 60000;

void startTool(QProcess &process, const ImageToolCommand &command, const ImageToolCall &call)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.program, command.leading + call.arguments);
}
} // namespace

ImageToolRun RunImageTool(const ImageToolCommand &command, const ImageToolCall &call,
                          const std::function<void(const QString &)> &onLine,
                          const std::function<bool()> &cancelRequested)
{
    ImageToolRun run;
    QProcess process;
    startTool(process, command, call);
    if (!process.waitForStarted(-1)) {
        run.startError = process.errorString();
        return run;
    }
    run.started = true;
    if (!call.standardInput.isEmpty()) {
        process.write(call.standardInput);
        process.waitForBytesWritten(5000);
    }
    process.closeWriteChannel();

    ToolOutputSplitter splitter;
    auto drain = [&](bool deliver) {
        while (process.bytesAvailable() > 0) {
            const QByteArray chunk = process.read(kReadSize);
            if (chunk.isEmpty())
                break;
            const QStringList lines = splitter.Feed(chunk);
            if (deliver && onLine) {
                for (const QString &line : lines)
                    onLine(line);
            }
        }
    };
    for (;;) {
        if (cancelRequested && cancelRequested()) {
            run.cancelled = true;
            break;
        }
        if (process.state() == QProcess::NotRunning) {
            drain(true);
            break;
        }
        process.waitForReadyRead(100);
        drain(true);
        if (process.state() == QProcess::NotRunning) {
            process.waitForFinished(0);
            drain(true);
            break;
        }
    }
    if (run.cancelled) {
        // The tool removes its unfinished version when it stops; the run
        // waits for that, reading on so that a full pipe cannot hold it.
        RunImageTool(command, StopCall(), {});
        QElapsedTimer waited;
        waited.start();
        while (process.state() != QProcess::NotRunning && waited.elapsed() < kStopGraceMs) {
            process.waitForFinished(100);
            drain(false);
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    } else if (onLine) {
        for (const QString &line : splitter.Flush())
            onLine(line);
    }
    run.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    return run;
}
