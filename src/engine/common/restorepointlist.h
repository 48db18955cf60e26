#pragma once
// The restore points of a job as its kind's engine reads them from the
// destination, for the restore windows and the command line.
#include <QList>
#include <QString>

struct RestorePoint {
    QString folderName;  // the run folder's name as stored
    QString displayName; // as the list shows it (";" -> ":")
    bool needsPassword = false; // its archives need a password
};

struct RestorePointList {
    // The list was read. Otherwise `error` is the text of the error dialog
    // and the restore has ended (the job is idle again).
    bool ok = false;
    QString error;
    // A synchronisation set has no points: the whole set is restored
    // (start it with the index -1).
    bool synchronization = false;
    // The points are items that are restored in place, any number at once
    // (the applications of an application-data backup): start the restore
    // with StartItemsRestore, no output folder.
    bool itemsInPlace = false;
    QList<RestorePoint> points; // oldest first
};
