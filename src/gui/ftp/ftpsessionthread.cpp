#include "gui/ftp/ftpsessionthread.h"

#include <QMutexLocker>

FtpSessionThread::FtpSessionThread(QObject *window) : m_window(window)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

FtpSessionThread::~FtpSessionThread()
{
    // Only reached through deleteLater after run() has ended.
    wait();
}

void FtpSessionThread::Post(Request request)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping)
        return;
    m_requests.push_back(std::move(request));
    m_wake.wakeOne();
}

void FtpSessionThread::Shutdown()
{
    QMutexLocker lock(&m_mutex);
    m_stopping = true;
    m_window = nullptr;
    m_requests.clear();
    m_cancel.store(1);
    m_wake.wakeOne();
}

FtpTransferControl FtpSessionThread::TransferControl(std::function<void(qint64, qint64)> onProgress)
{
    {
        // A cancel meant for an earlier transfer does not stop this one; a
        // shutdown does.
        QMutexLocker lock(&m_mutex);
        m_cancel.store(m_stopping ? 1 : 0);
    }
    m_done.store(0);
    m_total.store(0);
    FtpTransferControl control;
    control.cancel = &m_cancel;
    control.progress = [this, onProgress = std::move(onProgress)](qint64 done, qint64 total) {
        m_done.store(done);
        m_total.store(total);
        // One queued call at a time: the window reads the newest values.
        if (m_progressPosted.exchange(true))
            return;
        Report([this, onProgress] {
            m_progressPosted.store(false);
            onProgress(m_done.load(), m_total.load());
        });
    };
    return control;
}

void FtpSessionThread::Report(std::function<void()> onWindow)
{
    QMutexLocker lock(&m_mutex);
    if (!m_window)
        return;
    // Queued: the worker goes on at once. Qt drops the call if the window
    // is destroyed before it runs.
    QMetaObject::invokeMethod(m_window, std::move(onWindow), Qt::QueuedConnection);
}

void FtpSessionThread::run()
{
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_mutex);
            while (m_requests.empty() && !m_stopping)
                m_wake.wait(&m_mutex);
            if (m_stopping)
                break;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        request(*this);
    }
    if (m_client)
        m_client->Disconnect();
    m_client.reset();
}
