#pragma once
// Restoring a drive-image job from the windowed program. The restore window
// shows the recovery steps of the operating system's own image recovery,
// and on Linux the two ways that exist there: "Restore into a folder..."
// (the image tool extracts a chosen version into a folder, as a restore run
// of the job) and the bsdtar commands that restore each whole drive from a
// live system, with a button that copies them.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TJob_DriveImage;

class TfrmRestore_DriveImage : public QDialog {
    Q_OBJECT
public:
    // The window's result when the user chose "Restore into a folder...".
    static constexpr int RestoreIntoFolder = 3;

    explicit TfrmRestore_DriveImage(const QString &commandText, QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLabel *lbLiveSystem;
    QPlainTextEdit *edCommand;
    QPushButton *Button1; // "Restart PC and continue...": no counterpart here
    QPushButton *Button2; // "Cancel"
    QPushButton *btRestoreIntoFolder;
    QPushButton *btCopyCommand;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void translateTexts();
};

// The main window's restore of a drive-image job: checks that the
// destination can be reached (the error dialog otherwise, the job's error
// count unchanged), shows the window and, for "Restore into a folder...",
// asks for the folder and the version and starts the restore run.
void RestoreDriveImageJob(TJob_DriveImage &job, QWidget *parent = nullptr);
