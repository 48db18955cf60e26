#pragma once
// The wall clock of programs under test, moved by the test (see
// testclock_preload.c): a started program whose environment holds
// Environment() reads the real time plus the clock's offset, and the test
// moves it forward instead of waiting for the real clock.
//
//   TestClock clock(dir + "/clock");            // offset 0
//   env << clock.Environment();                 // the program's environment
//   clock.NextSecond();                         // the next run starts in a second of its own
//   clock.AdvanceTo(clock.Now().addSecs(60));   // a scheduled start comes
#include <QDateTime>
#include <QString>
#include <QStringList>

class TestClock {
public:
    explicit TestClock(QString file);

    // LD_PRELOAD and QV_TEST_CLOCK_FILE ("NAME=value"). LD_PRELOAD may need
    // joining with another preloaded library (':').
    QStringList Environment() const;
    // The programs' time now.
    QDateTime Now() const;
    // Moves the clock to the start of its next whole second.
    void NextSecond();
    // Moves the clock forward to `when` (never back).
    void AdvanceTo(const QDateTime &when);

private:
    void Write();

    QString m_file;
    qint64 m_offsetMs = 0;
};
