/*
 * Holds unsaved list texts in a map keyed by list file: keeping a second draft for a file replaces
 * the first, and dropping an absent one does nothing.
 */
#include "view/ListDrafts.h"

std::optional<ListDraft> ListDrafts::draft(const QString& listFile) const
{
    const auto found = drafts_.find(listFile);
    if (found == drafts_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ListDrafts::keep(const QString& listFile, ListDraft draft)
{
    drafts_.insert_or_assign(listFile, std::move(draft));
}

void ListDrafts::drop(const QString& listFile)
{
    drafts_.erase(listFile);
}

QStringList ListDrafts::titles() const
{
    QStringList titles;
    for (const auto& [file, draft] : drafts_) {
        titles << draft.title;
    }
    return titles;
}

void ListDrafts::saveAll(const std::function<void(const UserAction&)>& perform)
{
    // The map is emptied before the first action goes out, so code reached through perform already
    // finds no draft.
    const std::map<QString, ListDraft> saving = std::exchange(drafts_, {});
    for (const auto& [file, draft] : saving) {
        for (const UserAction& action : draft.saving) {
            perform(action);
        }
    }
}
