#pragma once
// The find cache every cloud client owns. A client never gives a record
// away: every operation that makes records puts them into a new result list
// that the cache holds, and a record stays valid until its list is closed
// (FindClose on any of its records), the cache is cleared, or the client is
// destroyed. Callers may keep record pointers across operations.
//
// Record types have a member `CloudResultList<Record> *FList`, the list
// that owns them.
#include "base/errors.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

template <typename Record>
struct CloudResultList {
    std::vector<std::unique_ptr<Record>> Items;

    Record *Add(std::unique_ptr<Record> record)
    {
        record->FList = this;
        Items.push_back(std::move(record));
        return Items.back().get();
    }
};

// The order of a listing: folders before files, each group by name, letters
// A-Z compared without case, every other character by its code unit.
int CompareNamesIgnoringAsciiCase(const QString &a, const QString &b);

template <typename Record>
class CloudFindCache {
public:
    using List = CloudResultList<Record>;

    // A new empty list held by the cache.
    List *NewList()
    {
        m_lists.push_back(std::make_unique<List>());
        return m_lists.back().get();
    }

    // Sorts `list` with `isDir` and `name` of a record (see above).
    template <typename IsDir, typename Name>
    static void Sort(List &list, IsDir isDir, Name name)
    {
        std::stable_sort(list.Items.begin(), list.Items.end(), [&](const auto &a, const auto &b) {
            const bool da = isDir(*a), db = isDir(*b);
            if (da != db)
                return da;
            return CompareNamesIgnoringAsciiCase(name(*a), name(*b)) < 0;
        });
    }

    // The first record of `list`: 0 and `info` set, or -1 and `info` null
    // when the list is empty.
    static int First(List &list, Record *&info)
    {
        info = list.Items.empty() ? nullptr : list.Items.front().get();
        return info ? 0 : -1;
    }

    // The record after `info` in its list: 0 with `info` moved on, -1 with
    // `info` unchanged at the end. Raises "Such FileInfo does not exist" for
    // a record the cache does not hold (also one of a closed list).
    int FindNext(Record *&info) const
    {
        for (const auto &list : m_lists) {
            for (size_t i = 0; i < list->Items.size(); ++i) {
                if (list->Items[i].get() != info)
                    continue;
                if (i + 1 >= list->Items.size())
                    return -1;
                info = list->Items[i + 1].get();
                return 0;
            }
        }
        throw QvError(QStringLiteral("Such FileInfo does not exist"));
    }

    // Removes the list that holds `info`, with every record in it.
    void FindClose(const Record *info)
    {
        if (!info)
            return;
        for (auto it = m_lists.begin(); it != m_lists.end(); ++it) {
            const auto &items = (*it)->Items;
            if (std::any_of(items.begin(), items.end(), [&](const auto &r) { return r.get() == info; })) {
                m_lists.erase(it);
                return;
            }
        }
    }

    void Clear() { m_lists.clear(); }
    size_t ListCount() const { return m_lists.size(); }

private:
    std::vector<std::unique_ptr<List>> m_lists;
};
