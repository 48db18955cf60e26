#pragma once
// The part of the cloud destination that Google Drive and OneDrive share:
// both address items by id, so every path is looked up in the content
// index (cloud/contentindex.h) that CheckAccess builds, and every item the
// job creates, replaces, renames or deletes is kept there, so that the
// index never holds two items for one path. A folder whose items the index
// does not hold yet (beside the way to the job folder, or below it after a
// short walk) is listed when a path in it is first asked for.
//
// A service class gives the client calls (ListFolder, UploadFile, ...);
// errors pass as the clients raise them, a missing item that must be there
// raises CloudItemMissing.
#include "cloud/clouderrors.h"
#include "cloud/contentindex.h"
#include "storage/clouddrive.h"

#include <QList>
#include <cerrno>

#include "platform/localcopy.h"

template <typename Record>
class IndexedCloudDrive : public CloudDrive {
public:
    using Index = CloudContentIndex<Record>;

    IndexedCloudDrive(const CloudDriveSetup &setup) : m_jobFolder(setup.jobFolder), m_fullWalk(setup.wholeJobFolder) {}

    void CheckAccess() override
    {
        m_index.Build(Lister(), Relative(m_jobFolder), m_fullWalk);
    }

    void Upload(QIODevice *source, qint64, const QString &path, const QDateTime &modified,
                const CloudDriveProgress &progress) override
    {
        SetProgress(progress);
        PurgeReplaced();
        const QString parentPath = Index::ParentOf(path);
        Record *parent = nullptr;
        if (parentPath != QLatin1String("/")) {
            parent = Lookup(parentPath);
            if (!parent || !parent->IsDir())
                throw QvError(QStringLiteral("The directory does not exist: ") + parentPath);
        }
        Record *old = Lookup(path);
        if (old && old->IsDir())
            throw QvError(SystemErrorMessage(EISDIR) + QStringLiteral(": ") + path);
        Record *fresh = UploadFile(source, Index::NameOf(path), parent, modified);
        m_index.Put(path, fresh);
        // The old item goes only once the new one is complete. A failure to
        // delete it leaves a second copy of an older version, never a loss;
        // the next operations try again.
        if (old && old->ID() != fresh->ID()) {
            m_replaced.append(old);
            PurgeReplaced();
        }
    }

    QDateTime Download(const QString &path, QIODevice *sink, const CloudDriveProgress &progress) override
    {
        SetProgress(progress);
        Record *file = Lookup(path);
        if (!file)
            throw CloudItemMissing(QStringLiteral("The file does not exist."));
        // A folder in a file's place is there: reading it fails, and that
        // is no "missing" (a missing job file would start a new set).
        if (file->IsDir())
            throw QvError(SystemErrorMessage(EISDIR) + QStringLiteral(": ") + path);
        return DownloadFile(file, sink);
    }

    void RemoveFile(const QString &path) override
    {
        PurgeReplaced();
        Record *file = Lookup(path);
        if (!file)
            return;
        if (file->IsDir())
            throw QvError(SystemErrorMessage(EISDIR) + QStringLiteral(": ") + path);
        Delete(file);
        m_index.Remove(path);
    }

    void RemoveEmptyFolder(const QString &path) override
    {
        Record *folder = Lookup(path);
        if (!folder)
            return;
        // Both services delete a folder with everything in it: only an
        // empty one may go here, as on a disk.
        bool empty = true;
        Lister()(folder->ID(), [&](Record *) { empty = false; });
        if (!empty)
            throw QvError(SystemErrorMessage(ENOTEMPTY) + QStringLiteral(": ") + path);
        Delete(folder);
        m_index.Remove(path);
    }

    void RemoveTree(const QString &path) override
    {
        Record *item = Lookup(path);
        if (!item)
            return;
        Delete(item);
        m_index.Remove(path);
    }

    void CreateFolder(const QString &path) override
    {
        QString at;
        Record *parent = nullptr;
        for (const QString &name : Index::Normal(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            at += QLatin1Char('/') + name;
            Record *existing = Lookup(at);
            if (existing) {
                if (!existing->IsDir())
                    throw QvError(SystemErrorMessage(ENOTDIR) + QStringLiteral(": ") + at);
                parent = existing;
                continue;
            }
            parent = MakeFolder(name, parent);
            m_index.PutNewFolder(at, parent);
        }
    }

    void Rename(const QString &path, const QString &newName) override
    {
        Record *item = Lookup(path);
        if (!item)
            throw CloudItemMissing(QStringLiteral("The file does not exist."));
        const QString parent = Index::ParentOf(path);
        const QString target = (parent == QLatin1String("/") ? QString() : parent) + QLatin1Char('/') + newName;
        if (Lookup(target))
            throw QvError(SystemErrorMessage(EEXIST) + QStringLiteral(": ") + target);
        RenameItem(item, newName);
        m_index.Rename(path, target);
    }

    bool FolderExists(const QString &path) override
    {
        Record *item = Lookup(path);
        return item && item->IsDir();
    }

    const Index &ContentIndex() const { return m_index; }

protected:
    // The service's calls. A null parent is the root.
    virtual void ListFolder(const QString &folderID, const std::function<void(Record *)> &add) = 0;
    virtual Record *UploadFile(QIODevice *source, const QString &name, Record *parent, const QDateTime &modified) = 0;
    virtual QDateTime DownloadFile(Record *file, QIODevice *sink) = 0;
    virtual void DeleteItem(Record *item) = 0;
    virtual Record *MakeFolder(const QString &name, Record *parent) = 0;
    virtual void RenameItem(Record *item, const QString &newName) = 0;
    virtual void SetProgress(const CloudDriveProgress &progress) = 0;

private:
    typename Index::Lister Lister()
    {
        return [this](const QString &id, const std::function<void(Record *)> &add) { ListFolder(id, add); };
    }

    static QString Relative(const QString &folder)
    {
        QString f = folder;
        while (f.startsWith(QLatin1Char('/')))
            f.remove(0, 1);
        while (f.endsWith(QLatin1Char('/')))
            f.chop(1);
        return f;
    }

    // Deletes an item; one the service no longer knows is gone already.
    void Delete(Record *item)
    {
        try {
            DeleteItem(item);
        } catch (const CloudThrottleError &) {
            throw;
        } catch (const CloudHttpStatusError &e) {
            if (e.Status() != 404)
                throw;
        }
    }

    // The record at `path`, listing the folders on the way that the index
    // has not listed yet.
    Record *Lookup(const QString &path)
    {
        const QString p = Index::Normal(path);
        if (p == QLatin1String("/"))
            return nullptr;
        if (Record *r = m_index.Find(p))
            return r;
        const QString parentPath = Index::ParentOf(p);
        Record *parent = parentPath == QLatin1String("/") ? nullptr : Lookup(parentPath);
        if (parentPath != QLatin1String("/") && (!parent || !parent->IsDir()))
            return nullptr;
        if (m_index.IsListed(parentPath))
            return nullptr;
        m_index.AddListing(Lister(), parent ? parent->ID() : QString(), parentPath);
        return m_index.Find(p);
    }

    void PurgeReplaced()
    {
        for (int i = int(m_replaced.size()) - 1; i >= 0; --i) {
            try {
                DeleteItem(m_replaced[i]);
                m_replaced.removeAt(i);
            } catch (const CloudHttpStatusError &e) {
                // Gone already is what we wanted; anything else keeps it
                // for the next operation (a second copy, no loss).
                if (e.Status() == 404)
                    m_replaced.removeAt(i);
            } catch (const QvError &) {
                // kept for the next operation, as above
            }
        }
    }

    Index m_index;
    QString m_jobFolder;
    bool m_fullWalk;
    QList<Record *> m_replaced;
};
