#include "gui/editing/driveimagerestore.h"

#include "app/jobrunlock.h"
#include "base/events.h"
#include "engine/driveimage/driveimagerestore.h"
#include "engine/driveimage/restorecommand.h"
#include "gui/common/messagedialog.h"
#include "gui/common/modalrun.h"
#include "gui/editing/folderpicker.h"
#include "gui/editing/restorelist.h"
#include "jobs/jobkinds.h"
#include "jobs/jobtext.h"
#include "options/options.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {
QLabel *boxCaption(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Box);
    l->setMinimumSize(150, 70);
    l->setStyleSheet(QStringLiteral("background: white; color: #1b4f8a; font-weight: bold;"));
    l->setWordWrap(true);
    return l;
}

QLabel *arrow(QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("\u2192"), parent);
    QFont f = l->font();
    f.setPointSize(f.pointSize() * 2);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white;"));
    return l;
}

void restoreIntoFolder(TJob_DriveImage &job, QWidget *parent)
{
    QString refusal;
    const JobLock lock = LockJob(job, &refusal);
    if (!lock.IsHeld()) {
        ShowErrorDialog(refusal, parent);
        return;
    }
    if (!BeginDriveImageRestore(job)) {
        ShowErrorDialog(
            Translate(QStringLiteral("Unable to complete the action at the moment. Please try again in several seconds.")),
            parent);
        return;
    }
    QString output;
    if (!ChooseFolder(QStringLiteral("Choose an output directory"), QDir::homePath(), output, parent)) {
        AbandonDriveImageRestore(job);
        return;
    }
    TfrmRestoreList window(parent);
    window.ShowLoading();
    const RestorePointList points = ReadDriveImageVersions(job, LocateImageTool());
    window.hide();
    if (!points.ok) {
        ShowErrorDialog(points.error, parent);
        return;
    }
    QStringList names;
    for (const RestorePoint &p : points.points)
        names << p.displayName;
    window.SetPoints(names);
    if (ExecModal(window) != 1 || window.SelectedIndex() < 0) {
        CancelDriveImageRestore(job);
        return;
    }
    if (!StartDriveImageRestore(job, points, window.SelectedIndex(), output, [lock] {})) {
        CancelDriveImageRestore(job);
        ShowErrorDialog(
            Translate(QStringLiteral("Unable to complete the action at the moment. Please try again in several seconds.")),
            parent);
    }
}
} // namespace

TfrmRestore_DriveImage::TfrmRestore_DriveImage(const QString &commandText, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRestore_DriveImage"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    // The three steps of the recovery menus, left to right.
    auto *diagram = new QFrame(this);
    diagram->setObjectName(QStringLiteral("pnDiagram"));
    diagram->setStyleSheet(QStringLiteral("#pnDiagram { background: #2d6fb7; }"));
    Label3 = boxCaption(diagram, "Label3");
    Label4 = boxCaption(diagram, "Label4");
    Label2 = boxCaption(diagram, "Label2");
    auto *steps = new QHBoxLayout(diagram);
    steps->addWidget(Label3);
    steps->addWidget(arrow(diagram));
    steps->addWidget(Label4);
    steps->addWidget(arrow(diagram));
    steps->addWidget(Label2);

    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignRight);
    QFont tip = Label5->font();
    tip.setBold(true);
    tip.setItalic(true);
    Label5->setFont(tip);

    lbLiveSystem = new QLabel(this);
    lbLiveSystem->setObjectName(QStringLiteral("lbLiveSystem"));
    lbLiveSystem->setWordWrap(true);
    edCommand = new QPlainTextEdit(commandText, this);
    edCommand->setObjectName(QStringLiteral("edCommand"));
    edCommand->setReadOnly(true);
    edCommand->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    edCommand->setFont(mono);
    btCopyCommand = new QPushButton(this);
    btCopyCommand->setObjectName(QStringLiteral("btCopyCommand"));
    connect(btCopyCommand, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(edCommand->toPlainText()); });

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    QFont bold = Button1->font();
    bold.setBold(true);
    Button1->setFont(bold);
    // Restarting does not lead into any recovery menu on this system.
    Button1->setEnabled(false);
    btRestoreIntoFolder = new QPushButton(this);
    btRestoreIntoFolder->setObjectName(QStringLiteral("btRestoreIntoFolder"));
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(btRestoreIntoFolder, &QPushButton::clicked, this, [this] { done(RestoreIntoFolder); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(0); });

    auto *command = new QHBoxLayout;
    command->addWidget(edCommand, 1);
    command->addWidget(btCopyCommand, 0, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(btRestoreIntoFolder);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(diagram);
    layout->addWidget(Label5);
    layout->addWidget(lbLiveSystem);
    layout->addLayout(command);
    layout->addLayout(buttons);
    setFixedSize(720, 460);
}

void TfrmRestore_DriveImage::showEvent(QShowEvent *event)
{
    translateTexts();
    QDialog::showEvent(event);
}

void TfrmRestore_DriveImage::translateTexts()
{
    setWindowTitle(QLatin1Char(' ') + Translate(QStringLiteral("Restore Drive Image")));
    Label1->setText(Translate(QStringLiteral("To restore drive image you have to start your computer in the Advanced startup mode."))
                    + QStringLiteral("\r\n") + Translate(QStringLiteral("Then you must go through the following steps:")));
    Label3->setText(Translate(QStringLiteral("Troubleshoot")));
    Label4->setText(Translate(QStringLiteral("Advanced Options")));
    Label2->setText(Translate(QStringLiteral("System Image Recovery")));
    Label5->setText(Translate(QStringLiteral("Tip: make a photo of this diagram")));
    Button1->setText(Translate(QStringLiteral("Restart PC and continue...")));
    Button2->setText(Translate(QStringLiteral("Cancel")));
    btRestoreIntoFolder->setText(Translate(QStringLiteral("Restore into a folder...")));
    lbLiveSystem->setText(Translate(QStringLiteral(
        "To restore a whole drive, start the computer from a live system, mount the drive at /mnt and run:")));
    btCopyCommand->setText(Translate(QStringLiteral("Copy")));
}

void RestoreDriveImageJob(TJob_DriveImage &job, QWidget *parent)
{
    // A failed check does not count against the job.
    const qint32 errors = job.LastJobResult.ErrorsCount;
    job.OptionsToJobOptions();
    const ConnectResult connected = job.ConnectToStorage();
    job.DisconnectFromStorage();
    if (!connected.ok()) {
        job.LastJobResult.ErrorsCount = errors;
        const QString cancelled = FillPercentS(Translate(QStringLiteral("\"%s\" restore is cancelled.")), {job.stJobName});
        AddEvent(connected.errorLine);
        AddEvent(cancelled);
        ShowErrorDialog(connected.errorLine + QStringLiteral("\r\n") + cancelled, parent);
        return;
    }
    TfrmRestore_DriveImage window(RestoreCommandText(job, QSysInfo::machineHostName()), parent);
    if (ExecModal(window) == TfrmRestore_DriveImage::RestoreIntoFolder)
        restoreIntoFolder(job, parent);
}
