#pragma once
// The content index of a service that addresses items by id (Google Drive,
// OneDrive): service paths ("/" + names joined by "/", letter case kept)
// to the client's records, learnt by walking the folders from the root.
// Records stay owned by the client's find cache (findcache.h); the index
// only points at them, so the client must outlive it and its cache must
// not be cleared meanwhile.
//
// The walk lists the root and descends into a folder only when the rule
// allows: the short walk enters the folders on the way to the job folder
// and the job folder itself (its items are indexed, its subfolders not
// entered); the full walk also enters everything below the job folder.
// Folders beside the way are indexed as items but never listed. When one
// folder holds several items of one name (Google Drive allows it), the
// first listed keeps the path.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

template <typename Record>
class CloudContentIndex {
public:
    // Lists one folder (empty id: the root), calling `add` for every item.
    using Lister = std::function<void(const QString &folderID, const std::function<void(Record *)> &add)>;

    // Walks from the root; `jobFolder` is the job's folder as a relative
    // path ("backups/Docs").
    void Build(const Lister &list, const QString &jobFolder, bool fullWalk)
    {
        m_items.clear();
        m_listed.clear();
        const QString job = QLatin1Char('/') + jobFolder + QLatin1Char('/');
        Walk(list, QString(), QString(), job, fullWalk);
    }

    // Lists one more folder (its record at `folderPath`, or the root for
    // "/"): its items are indexed, the folder is marked as listed.
    void AddListing(const Lister &list, const QString &folderID, const QString &folderPath)
    {
        const QString base = Normal(folderPath) == QLatin1String("/") ? QString() : Normal(folderPath);
        list(folderID, [&](Record *r) {
            const QString key = base + QLatin1Char('/') + r->Title();
            if (!m_items.contains(key))
                m_items.insert(key, r);
        });
        m_listed.insert(base.isEmpty() ? QStringLiteral("/") : base);
    }
    // Whether the folder's items are all in the index.
    bool IsListed(const QString &folderPath) const { return m_listed.contains(Normal(folderPath)); }

    // The record at `path`, or null.
    Record *Find(const QString &path) const { return m_items.value(Normal(path), nullptr); }
    bool Contains(const QString &path) const { return m_items.contains(Normal(path)); }

    // Puts `record` at `path`, replacing what was there.
    void Put(const QString &path, Record *record) { m_items.insert(Normal(path), record); }
    // A folder the job made itself holds nothing else: it counts as listed.
    void PutNewFolder(const QString &path, Record *record)
    {
        Put(path, record);
        m_listed.insert(Normal(path));
    }

    // Drops `path` and every path below it.
    void Remove(const QString &path)
    {
        const QString p = Normal(path);
        m_items.remove(p);
        m_listed.remove(p);
        const QString below = p + QLatin1Char('/');
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it.key().startsWith(below))
                it = m_items.erase(it);
            else
                ++it;
        }
        for (auto it = m_listed.begin(); it != m_listed.end();) {
            if (it->startsWith(below))
                it = m_listed.erase(it);
            else
                ++it;
        }
    }

    // Moves `from` and everything below it to `to`.
    void Rename(const QString &from, const QString &to)
    {
        const QString f = Normal(from), t = Normal(to);
        QHash<QString, Record *> moved;
        const QString below = f + QLatin1Char('/');
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it.key() == f || it.key().startsWith(below)) {
                moved.insert(t + it.key().mid(f.size()), it.value());
                it = m_items.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = moved.begin(); it != moved.end(); ++it)
            m_items.insert(it.key(), it.value());
        QSet<QString> listed;
        for (const QString &l : std::as_const(m_listed))
            listed.insert(l == f || l.startsWith(below) ? t + l.mid(f.size()) : l);
        m_listed = listed;
    }

    // Every indexed path, sorted (for tests and diagnostics).
    QStringList Paths() const
    {
        QStringList paths = m_items.keys();
        paths.sort();
        return paths;
    }

    // "/a/b/c" -> "/a/b"; "/a" -> "/".
    static QString ParentOf(const QString &path)
    {
        const QString p = Normal(path);
        const int slash = p.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? QStringLiteral("/") : p.left(slash);
    }
    static QString NameOf(const QString &path)
    {
        const QString p = Normal(path);
        return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // A leading "/", no trailing one.
    static QString Normal(const QString &path)
    {
        QString p = path;
        if (!p.startsWith(QLatin1Char('/')))
            p.prepend(QLatin1Char('/'));
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p;
    }

private:
    void Walk(const Lister &list, const QString &folderID, const QString &folderPath, const QString &job, bool fullWalk)
    {
        QList<QPair<QString, QString>> descend;
        m_listed.insert(folderPath.isEmpty() ? QStringLiteral("/") : folderPath);
        list(folderID, [&](Record *r) {
            const QString key = folderPath + QLatin1Char('/') + r->Title();
            if (m_items.contains(key))
                return;
            m_items.insert(key, r);
            if (!r->IsDir())
                return;
            const QString k = key + QLatin1Char('/');
            if (job.startsWith(k) || (fullWalk && k.startsWith(job)))
                descend.append({r->ID(), key});
        });
        for (const auto &[id, key] : descend)
            Walk(list, id, key, job, fullWalk);
    }

    QHash<QString, Record *> m_items;
    QSet<QString> m_listed;
};
