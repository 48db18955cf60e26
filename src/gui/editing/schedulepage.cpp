#include "gui/editing/schedulepage.h"

#include "base/datetime.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/editing/addtime.h"
#include "gui/editing/wizardchecks.h"
#include "options/options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QListWidget *checkList(QWidget *parent, const char *name, int count)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    for (int i = 0; i < count; ++i) {
        auto *item = new QListWidgetItem(list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}
} // namespace

TSchedulePage::TSchedulePage(QWidget *parent) : QWidget(parent)
{
    chDaysOfWeek = new QCheckBox(this);
    chDaysOfWeek->setObjectName(QStringLiteral("chDaysOfWeek"));
    chDaysOfMonth = new QCheckBox(this);
    chDaysOfMonth->setObjectName(QStringLiteral("chDaysOfMonth"));
    clDaysOfWeek = checkList(this, "clDaysOfWeek", 7);
    clDaysOfMonth = checkList(this, "clDaysOfMonth", 31);
    for (int i = 0; i < 31; ++i)
        clDaysOfMonth->item(i)->setText(QString::number(i + 1));
    m_lbTimeTable = new QLabel(this);
    lbTimeTable = new QListWidget(this);
    lbTimeTable->setObjectName(QStringLiteral("lbTimeTable"));
    btAddTime = new QPushButton(QStringLiteral("+"), this);
    btAddTime->setObjectName(QStringLiteral("btAddTime"));
    btRemoveTime = new QPushButton(QStringLiteral("-"), this);
    btRemoveTime->setObjectName(QStringLiteral("btRemoveTime"));
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed = new QCheckBox(this);
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setObjectName(
        QStringLiteral("chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed"));
    chShutdownPCInTheEnd = new QCheckBox(this);
    chShutdownPCInTheEnd->setObjectName(QStringLiteral("chShutdownPCInTheEnd"));

    // The two kinds of days exclude each other.
    connect(chDaysOfWeek, &QCheckBox::toggled, this, [this](bool on) {
        if (m_skip)
            return;
        m_skip = true;
        if (on)
            chDaysOfMonth->setChecked(false);
        m_skip = false;
        updateControls();
    });
    connect(chDaysOfMonth, &QCheckBox::toggled, this, [this](bool on) {
        if (m_skip)
            return;
        m_skip = true;
        if (on)
            chDaysOfWeek->setChecked(false);
        m_skip = false;
        updateControls();
    });
    connect(btAddTime, &QPushButton::clicked, this, &TSchedulePage::addTime);
    connect(btRemoveTime, &QPushButton::clicked, this, [this] { delete lbTimeTable->takeItem(lbTimeTable->currentRow()); });

    auto *times = new QVBoxLayout;
    times->addWidget(m_lbTimeTable);
    times->addWidget(lbTimeTable, 1);
    auto *timeButtons = new QHBoxLayout;
    timeButtons->addWidget(btAddTime);
    timeButtons->addWidget(btRemoveTime);
    timeButtons->addStretch(1);
    times->addLayout(timeButtons);
    auto *g = new QGridLayout;
    g->addWidget(chDaysOfWeek, 0, 0);
    g->addWidget(chDaysOfMonth, 0, 1);
    g->addWidget(clDaysOfWeek, 1, 0);
    g->addWidget(clDaysOfMonth, 1, 1);
    g->addLayout(times, 0, 2, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g, 1);
    layout->addWidget(chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed);
    layout->addWidget(chShutdownPCInTheEnd);
    Clear();
}

void TSchedulePage::TranslateTexts()
{
    chDaysOfWeek->setText(Translate(QStringLiteral("Days of the week:")));
    chDaysOfMonth->setText(Translate(QStringLiteral("Days of the month:")));
    const char *days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 7; ++i)
        clDaysOfWeek->item(i)->setText(Translate(QLatin1String(days[i])));
    m_lbTimeTable->setText(Translate(QStringLiteral("Timetable:")));
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setText(
        Translate(QStringLiteral("Run job as soon as possible after a scheduled start is missed")));
    chShutdownPCInTheEnd->setText(Translate(QStringLiteral("Shut down PC in the end")));
}

void TSchedulePage::Clear()
{
    m_skip = true;
    chDaysOfWeek->setChecked(false);
    chDaysOfMonth->setChecked(false);
    m_skip = false;
    for (QListWidget *l : {clDaysOfWeek, clDaysOfMonth}) {
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setCheckState(Qt::Unchecked);
    }
    lbTimeTable->clear();
    m_addTime = QTime(0, 0, 0);
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setChecked(true);
    chShutdownPCInTheEnd->setChecked(false);
    updateControls();
}

void TSchedulePage::Load(const TSchedulingSettings &s)
{
    Clear();
    m_skip = true;
    chDaysOfWeek->setChecked(s.SchedulingType == stDaysOfWeek);
    chDaysOfMonth->setChecked(s.SchedulingType == stDaysOfMonth);
    m_skip = false;
    for (int i = 0; i < 7; ++i)
        clDaysOfWeek->item(i)->setCheckState(s.DaysOfWeek[size_t(i + 1)] ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < 31; ++i)
        clDaysOfMonth->item(i)->setCheckState(s.DaysOfMonth[size_t(i + 1)] ? Qt::Checked : Qt::Unchecked);
    lbTimeTable->addItems(s.TimeTable);
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setChecked(s.RunJobAsSoonAsPossibleAfterAScheduledStartIsMissed);
    chShutdownPCInTheEnd->setChecked(s.ShutdownPCInTheEnd);
    updateControls();
}

void TSchedulePage::Store(TSchedulingSettings &s) const
{
    s.SchedulingType = chDaysOfWeek->isChecked() ? stDaysOfWeek : chDaysOfMonth->isChecked() ? stDaysOfMonth : stDisabled;
    for (int i = 0; i < 7; ++i)
        s.DaysOfWeek[size_t(i + 1)] = clDaysOfWeek->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < 31; ++i)
        s.DaysOfMonth[size_t(i + 1)] = clDaysOfMonth->item(i)->checkState() == Qt::Checked;
    s.TimeTable.clear();
    for (int i = 0; i < lbTimeTable->count(); ++i)
        s.TimeTable.append(lbTimeTable->item(i)->text());
    s.LastModificationDateTime = Clock::NowAsDouble();
    s.RunJobAsSoonAsPossibleAfterAScheduledStartIsMissed = chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->isChecked();
    s.ShutdownPCInTheEnd = chShutdownPCInTheEnd->isChecked();
}

bool TSchedulePage::Check()
{
    QListWidget *days = chDaysOfWeek->isChecked() ? clDaysOfWeek : chDaysOfMonth->isChecked() ? clDaysOfMonth : nullptr;
    if (!days)
        return true;
    bool any = false;
    for (int i = 0; i < days->count(); ++i)
        any = any || days->item(i)->checkState() == Qt::Checked;
    if (!any) {
        ShowMessageDialog(Translate(QStringLiteral("Please specify at least one day.")), mtWarning, mbOK, 0, this);
        return false;
    }
    if (lbTimeTable->count() == 0) {
        ShowMessageDialog(Translate(QStringLiteral("Please add at least one record to the timetable.")), mtWarning, mbOK,
                          0, this);
        return false;
    }
    return true;
}

void TSchedulePage::updateControls()
{
    const bool week = chDaysOfWeek->isChecked();
    const bool month = chDaysOfMonth->isChecked();
    const bool any = week || month;
    clDaysOfWeek->setEnabled(week);
    clDaysOfMonth->setEnabled(month);
    m_lbTimeTable->setEnabled(any);
    lbTimeTable->setEnabled(any);
    btAddTime->setEnabled(any);
    btRemoveTime->setEnabled(any);
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setEnabled(any);
    chShutdownPCInTheEnd->setEnabled(any);
}

void TSchedulePage::addTime()
{
    TfrmAddTime dialog(this);
    dialog.SetTime(m_addTime);
    dialog.adjustSize();
    // Right-aligned under the button.
    const QPoint below = btAddTime->mapToGlobal(QPoint(btAddTime->width(), btAddTime->height()));
    dialog.move(below.x() - dialog.width(), below.y());
    if (ExecModal(dialog) != 1)
        return;
    m_addTime = dialog.Time();
    QStringList times;
    for (int i = 0; i < lbTimeTable->count(); ++i)
        times.append(lbTimeTable->item(i)->text());
    if (!InsertTimeSorted(times, m_addTime.toString(QStringLiteral("HH:mm:ss")))) {
        ShowMessageDialog(Translate(QStringLiteral("Record already exists")), mtWarning, mbOK, 0, this);
        return;
    }
    lbTimeTable->clear();
    lbTimeTable->addItems(times);
}
