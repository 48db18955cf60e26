#include "testclock.h"

#include <QSaveFile>
#include <gtest/gtest.h>

TestClock::TestClock(QString file) : m_file(std::move(file))
{
    Write();
}

QStringList TestClock::Environment() const
{
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    asan += asan.isEmpty() ? QStringLiteral("verify_asan_link_order=0") : QStringLiteral(":verify_asan_link_order=0");
    return {QStringLiteral("LD_PRELOAD=") + QStringLiteral(QV_TEST_CLOCK_LIBRARY),
            QStringLiteral("QV_TEST_CLOCK_FILE=") + m_file, QStringLiteral("ASAN_OPTIONS=") + asan};
}

QDateTime TestClock::Now() const
{
    return QDateTime::currentDateTime().addMSecs(m_offsetMs);
}

void TestClock::NextSecond()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch() + m_offsetMs;
    m_offsetMs += 1000 - now % 1000;
    Write();
}

void TestClock::AdvanceTo(const QDateTime &when)
{
    const qint64 ahead = QDateTime::currentDateTime().msecsTo(when);
    if (ahead > m_offsetMs) {
        m_offsetMs = ahead;
        Write();
    }
}

void TestClock::Write()
{
    // A new file renamed over the old one: a program reading the clock
    // meanwhile sees the old offset or the new one, never half of one.
    QSaveFile f(m_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << m_file.toStdString();
    f.write(QByteArray::number(m_offsetMs));
    ASSERT_TRUE(f.commit()) << m_file.toStdString();
}
