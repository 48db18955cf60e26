#pragma once
// One call of the image tool, run to its end on the calling thread (a
// worker, or the main thread for the short calls): the tool's standard
// output and standard error are read together in pieces of at most 2400
// bytes, every 100 ms at the latest, and handed on as whole lines.
#include "engine/driveimage/imagetoolcall.h"
#include "platform/imagetool.h"

#include <QString>
#include <functional>

struct ImageToolRun {
    bool started = false;
    QString startError;      // the system's reason when it could not start
    bool cancelled = false;  // `cancelRequested` said yes: the tool was asked to stop
    bool exitedNormally = false;
    int exitCode = -1;
};

// Runs `call` through `command`. While it runs, `cancelRequested` is asked
// every 100 ms; once it says yes the lines are no longer handed on, the tool
// is sent "stop job -quiet" through the same command, and the run waits for
// it to end (it then removes what it had begun). `onLine` gets each line.
ImageToolRun RunImageTool(const ImageToolCommand &command, const ImageToolCall &call,
                          const std::function<void(const QString &)> &onLine,
                          const std::function<bool()> &cancelRequested = {});
