#pragma once
// The schedule page of a job wizard: days of the week or of the month, the
// timetable, and the two options that apply to scheduled starts. Loaded
// from and stored into a job's scheduling settings; checked on Save.
#include "jobs/jobtypes.h"

#include <QTime>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TWizardSchedulePage : public QWidget {
    Q_OBJECT
public:
    explicit TWizardSchedulePage(QWidget *parent = nullptr);

    // A new job: nothing scheduled, "run as soon as possible" checked.
    void Clear();
    void Load(const TSchedulingSettings &t);
    // Stores the controls and stamps the modification time.
    void Store(TSchedulingSettings &t) const;
    // The checks of Save: a checked kind of days needs a day and a time.
    bool Check();
    void TranslateTexts();

private:
    void updateControls();
    void addTime();

    bool m_skipToggle = false;
    QTime m_addTime;
    QCheckBox *chDaysOfWeek;
    QCheckBox *chDaysOfMonth;
    QListWidget *clDaysOfWeek;
    QListWidget *clDaysOfMonth;
    QLabel *m_lbTimeTable;
    QListWidget *lbTimeTable;
    QPushButton *m_btAddTime;
    QPushButton *m_btRemoveTime;
    QCheckBox *chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed;
    QCheckBox *chShutdownPCInTheEnd;
};
