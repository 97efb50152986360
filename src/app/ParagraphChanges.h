#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace lyrane {

// Changes to a list of paragraphs (first, removed, added), gathered while the text
// changes and applied afterwards in one go from the event loop. What shows the song
// in an editor (marks, colours) must not touch the document from inside its change
// signals: text cursors made or dropped while the document clears itself are lost.
class ParagraphChanges {
public:
    // apply runs from the event loop, once for all the changes gathered.
    ParagraphChanges(QObject* owner, std::function<void()> apply)
        : m_owner(owner), m_apply(std::move(apply)) {}

    void note(int first, int removed, int added) {
        m_changes.push_back({first, removed, added});
        if (m_scheduled) return;
        m_scheduled = true;
        QTimer::singleShot(0, m_owner, [this] {
            m_scheduled = false;
            m_apply();
        });
    }
    // Notes a change of something beside the paragraphs (a title, a tone).
    void noteOther() { note(0, 0, 0); }
    // Forgets the changes gathered, for an owner that redraws from the whole song.
    void discard() { m_changes.clear(); }

    // Applies the changes to items, one per paragraph (new paragraphs get a fresh
    // item), and returns for each paragraph whether it is new.
    template <typename T>
    std::vector<bool> takeInto(std::vector<T>& items) {
        std::vector<bool> fresh(items.size(), false);
        for (const Change& c : m_changes) {
            const auto first = std::min(static_cast<std::size_t>(c.first), items.size());
            const auto removed =
                std::min(static_cast<std::size_t>(c.removed), items.size() - first);
            items.erase(items.begin() + first, items.begin() + first + removed);
            fresh.erase(fresh.begin() + first, fresh.begin() + first + removed);
            items.insert(items.begin() + first, static_cast<std::size_t>(c.added), T{});
            fresh.insert(fresh.begin() + first, static_cast<std::size_t>(c.added), true);
        }
        m_changes.clear();
        return fresh;
    }

private:
    struct Change {
        int first;
        int removed;
        int added;
    };
    QObject* m_owner;
    std::function<void()> m_apply;
    std::vector<Change> m_changes;
    bool m_scheduled = false;
};

}  // namespace lyrane
