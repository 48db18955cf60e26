#include "gui/editing/wizardschedule.h"

#include "base/datetime.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/editing/addtime.h"
#include "gui/editing/wizardchecks.h"
#include "options/options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QListWidget *checkList(QWidget *parent, const char *name, int count)
{
    auto *list = named(new QListWidget(parent), name);
    for (int i = 0; i < count; ++i) {
        auto *item = new QListWidgetItem(list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

void warn(const QString &text, QWidget *parent)
{
    ShowMessageDialog(text, mtWarning, mbOK, 0, parent);
}
} // namespace

TWizardSchedulePage::TWizardSchedulePage(QWidget *parent) : QWidget(parent)
{
    chDaysOfWeek = named(new QCheckBox(this), "chDaysOfWeek");
    chDaysOfMonth = named(new QCheckBox(this), "chDaysOfMonth");
    clDaysOfWeek = checkList(this, "clDaysOfWeek", 7);
    clDaysOfMonth = checkList(this, "clDaysOfMonth", 31);
    for (int i = 0; i < 31; ++i)
        clDaysOfMonth->item(i)->setText(QString::number(i + 1));
    m_lbTimeTable = new QLabel(this);
    lbTimeTable = named(new QListWidget(this), "lbTimeTable");
    m_btAddTime = named(new QPushButton(QStringLiteral("+"), this), "btAddTime");
    m_btRemoveTime = named(new QPushButton(QStringLiteral("-"), this), "btRemoveTime");
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed =
        named(new QCheckBox(this), "chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed");
    chShutdownPCInTheEnd = named(new QCheckBox(this), "chShutdownPCInTheEnd");

    // The two kinds of days exclude each other.
    const auto exclusive = [this](QCheckBox *other) {
        return [this, other](bool on) {
            if (m_skipToggle)
                return;
            m_skipToggle = true;
            if (on)
                other->setChecked(false);
            m_skipToggle = false;
            updateControls();
        };
    };
    connect(chDaysOfWeek, &QCheckBox::toggled, this, exclusive(chDaysOfMonth));
    connect(chDaysOfMonth, &QCheckBox::toggled, this, exclusive(chDaysOfWeek));
    connect(m_btAddTime, &QPushButton::clicked, this, &TWizardSchedulePage::addTime);
    connect(m_btRemoveTime, &QPushButton::clicked, this,
            [this] { delete lbTimeTable->takeItem(lbTimeTable->currentRow()); });

    auto *times = new QVBoxLayout;
    times->addWidget(m_lbTimeTable);
    times->addWidget(lbTimeTable, 1);
    auto *timeButtons = new QHBoxLayout;
    timeButtons->addWidget(m_btAddTime);
    timeButtons->addWidget(m_btRemoveTime);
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
}

void TWizardSchedulePage::Clear()
{
    m_skipToggle = true;
    chDaysOfWeek->setChecked(false);
    chDaysOfMonth->setChecked(false);
    m_skipToggle = false;
    for (int i = 0; i < clDaysOfWeek->count(); ++i)
        clDaysOfWeek->item(i)->setCheckState(Qt::Unchecked);
    for (int i = 0; i < clDaysOfMonth->count(); ++i)
        clDaysOfMonth->item(i)->setCheckState(Qt::Unchecked);
    lbTimeTable->clear();
    m_addTime = QTime(0, 0, 0);
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setChecked(true);
    chShutdownPCInTheEnd->setChecked(false);
    updateControls();
}

void TWizardSchedulePage::Load(const TSchedulingSettings &t)
{
    Clear();
    m_skipToggle = true;
    chDaysOfWeek->setChecked(t.SchedulingType == stDaysOfWeek);
    chDaysOfMonth->setChecked(t.SchedulingType == stDaysOfMonth);
    m_skipToggle = false;
    for (int i = 0; i < 7; ++i)
        clDaysOfWeek->item(i)->setCheckState(t.DaysOfWeek[size_t(i + 1)] ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < 31; ++i)
        clDaysOfMonth->item(i)->setCheckState(t.DaysOfMonth[size_t(i + 1)] ? Qt::Checked : Qt::Unchecked);
    lbTimeTable->addItems(t.TimeTable);
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setChecked(t.RunJobAsSoonAsPossibleAfterAScheduledStartIsMissed);
    chShutdownPCInTheEnd->setChecked(t.ShutdownPCInTheEnd);
    updateControls();
}

void TWizardSchedulePage::Store(TSchedulingSettings &t) const
{
    t.SchedulingType = chDaysOfWeek->isChecked() ? stDaysOfWeek : chDaysOfMonth->isChecked() ? stDaysOfMonth : stDisabled;
    for (int i = 0; i < 7; ++i)
        t.DaysOfWeek[size_t(i + 1)] = clDaysOfWeek->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < 31; ++i)
        t.DaysOfMonth[size_t(i + 1)] = clDaysOfMonth->item(i)->checkState() == Qt::Checked;
    t.TimeTable.clear();
    for (int i = 0; i < lbTimeTable->count(); ++i)
        t.TimeTable.append(lbTimeTable->item(i)->text());
    t.RunJobAsSoonAsPossibleAfterAScheduledStartIsMissed =
        chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->isChecked();
    t.ShutdownPCInTheEnd = chShutdownPCInTheEnd->isChecked();
    t.LastModificationDateTime = Clock::NowAsDouble();
}

bool TWizardSchedulePage::Check()
{
    QListWidget *days = chDaysOfWeek->isChecked() ? clDaysOfWeek : chDaysOfMonth->isChecked() ? clDaysOfMonth : nullptr;
    if (!days)
        return true;
    bool any = false;
    for (int i = 0; i < days->count(); ++i)
        any = any || days->item(i)->checkState() == Qt::Checked;
    if (!any) {
        warn(Translate(QStringLiteral("Please specify at least one day.")), this);
        return false;
    }
    if (lbTimeTable->count() == 0) {
        warn(Translate(QStringLiteral("Please add at least one record to the timetable.")), this);
        return false;
    }
    return true;
}

void TWizardSchedulePage::TranslateTexts()
{
    const auto T = [](const char *text) { return Translate(QString::fromUtf8(text)); };
    chDaysOfWeek->setText(T("Days of the week:"));
    const char *days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int i = 0; i < 7; ++i)
        clDaysOfWeek->item(i)->setText(T(days[i]));
    chDaysOfMonth->setText(T("Days of the month:"));
    m_lbTimeTable->setText(T("Timetable:"));
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setText(
        T("Run job as soon as possible after a scheduled start is missed"));
    chShutdownPCInTheEnd->setText(T("Shut down PC in the end"));
}

void TWizardSchedulePage::updateControls()
{
    const bool week = chDaysOfWeek->isChecked();
    const bool month = chDaysOfMonth->isChecked();
    const bool any = week || month;
    clDaysOfWeek->setEnabled(week);
    clDaysOfMonth->setEnabled(month);
    m_lbTimeTable->setEnabled(any);
    lbTimeTable->setEnabled(any);
    m_btAddTime->setEnabled(any);
    m_btRemoveTime->setEnabled(any);
    chRunJobAsSoonAsPossibleAfterAScheduledStartIsMissed->setEnabled(any);
    chShutdownPCInTheEnd->setEnabled(any);
}

void TWizardSchedulePage::addTime()
{
    TfrmAddTime dialog(this);
    dialog.SetTime(m_addTime);
    dialog.adjustSize();
    // Right-aligned under the button.
    const QPoint below = m_btAddTime->mapToGlobal(QPoint(m_btAddTime->width(), m_btAddTime->height()));
    dialog.move(below.x() - dialog.width(), below.y());
    if (ExecModal(dialog) != 1)
        return;
    m_addTime = dialog.Time();
    QStringList times;
    for (int i = 0; i < lbTimeTable->count(); ++i)
        times.append(lbTimeTable->item(i)->text());
    if (!InsertTimeSorted(times, m_addTime.toString(QStringLiteral("HH:mm:ss")))) {
        warn(Translate(QStringLiteral("Record already exists")), this);
        return;
    }
    lbTimeTable->clear();
    lbTimeTable->addItems(times);
}
