#pragma once
// The worker thread of the FTP client window: it owns the FtpClient and runs
// the window's requests one after another, so that the window never waits
// for the server. Results go back to the window as queued calls; the worker
// never waits for the window.
//
// Lifetime: the window calls Shutdown() when it goes away. The thread then
// drops the requests not yet started, cancels a transfer under way,
// disconnects and ends on its own; it deletes itself once finished (it needs
// no owner), so that closing the window never waits for a slow server.
#include "storage/ftpclient.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class FtpSessionThread : public QThread {
    Q_OBJECT
public:
    // Runs on the worker thread with the session's client slot (empty until
    // a request connects).
    using Request = std::function<void(FtpSessionThread &session)>;

    // `window` receives the reports (Report) until Shutdown().
    explicit FtpSessionThread(QObject *window);
    ~FtpSessionThread() override;

    // Window thread: queues a request.
    void Post(Request request);
    // Window thread: stops the transfer under way (FtpError::Cancelled).
    void CancelTransfer() { m_cancel.store(1); }
    // Window thread: no more reports; ends the thread as described above.
    void Shutdown();

    // Worker side.
    std::unique_ptr<FtpClient> &Client() { return m_client; }
    // The control of a transfer: the cancel flag (cleared here) and the
    // progress, which reaches `onProgress` on the window thread, coalesced.
    FtpTransferControl TransferControl(std::function<void(qint64 done, qint64 total)> onProgress);
    // Calls `onWindow` on the window thread, unless the window has gone.
    void Report(std::function<void()> onWindow);

protected:
    void run() override;

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    QObject *m_window; // guarded by m_mutex; null after Shutdown()
    std::unique_ptr<FtpClient> m_client;
    std::atomic<qint32> m_cancel{0};
    std::atomic<qint64> m_done{0}, m_total{0};
    std::atomic<bool> m_progressPosted{false};
};
