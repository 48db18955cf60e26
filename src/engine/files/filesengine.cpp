#include "engine/files/filesengine.h"

#include "jobs/jobkinds.h"

namespace {
TJob_FilesAndFolders &files(TJob &job)
{
    return AsKindJob<TJob_FilesAndFolders>(job);
}
} // namespace

JobKindEntry FilesAndFoldersKind()
{
    JobKindEntry entry;
    entry.Engine = std::make_shared<FilesAndFoldersEngine>();
    return entry;
}

bool FilesAndFoldersEngine::Backup(TJob &job, std::function<void()> finished)
{
    return ::Backup(files(job), std::move(finished));
}

bool FilesAndFoldersEngine::BeginRestore(TJob &job)
{
    return ::BeginRestore(files(job));
}

RestorePointList FilesAndFoldersEngine::ReadRestorePoints(TJob &job)
{
    return ::ReadRestorePoints(files(job));
}

void FilesAndFoldersEngine::AbandonRestore(TJob &job)
{
    ::AbandonRestore(files(job));
}

void FilesAndFoldersEngine::CancelRestore(TJob &job)
{
    ::CancelRestore(files(job));
}

bool FilesAndFoldersEngine::StartRestore(TJob &job, const RestorePointList &points, int index,
                                         const QString &outputPath, const QString &password,
                                         std::function<void()> finished)
{
    return ::StartRestore(files(job), points, index, outputPath, password, std::move(finished));
}

bool FilesAndFoldersEngine::Remove(TJob &job)
{
    return ::Remove(files(job));
}

bool FilesAndFoldersEngine::CanPause(const TJob &job) const
{
    // Every step of a files run holds at the next file or folder.
    return job.CanPause;
}
