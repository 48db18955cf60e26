#pragma once
// The schedule page of the drive image and application data wizards ("When
// to start backup?"): days of the week or of the month, the timetable,
// catch-up and shut-down, with
// the files wizard's rules (one kind of days at a time; the lists and
// options enabled only while a kind of days is checked).
#include "jobs/jobtypes.h"

#include <QTime>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TSchedulePage : public QWidget {
    Q_OBJECT
public:
    explicit TSchedulePage(QWidget *parent = nullptr);

    void Clear();
    void Load(const TSchedulingSettings &s);
    // Writes the page into `s` (LastModificationDateTime := now).
    void Store(TSchedulingSettings &s) const;
    // The Save check: a day and a time when a kind of days is checked;
    // shows the warning and returns false otherwise.
    bool Check();
    void TranslateTexts();

    QCheckBox *chDaysOfWeek;
    QCheckBox *chDaysOfMonth;
    QListWidget *clDaysOfWeek;
    QListWidget *clDaysOfMonth;
    QListWidget *lbTimeTable;
    QPushButton *btAddTime;
    QPushButton *btRemoveTime;
    QCheckBox *chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed;
    QCheckBox *chShutdownPCInTheEnd;

private:
    void updateControls();
    void addTime();

    QLabel *m_lbTimeTable;
    QTime m_addTime;
    bool m_skip = false;
};
