#pragma once

#include "AppLogic/Actions/UserAction.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// Text typed into a list editor and not yet saved to its list file. It outlives the editor
// panel, so a scene change or a new appearance of the editor shows it again, and the quit
// question can save it when no editor is on screen.
struct ListDraft {
    // The editor's title, for the quit question.
    QString title;
    // The editor's whole text.
    QString text;
    // The text that counted as saved when the typing began.
    QString savedText;
    // The state's list, in text form, as the editor last took it in.
    QString listSeen;
    // What writes the draft to its list file: its update action, then its save action.
    std::vector<UserAction> saving;
};

// The drafts of the list editors, one per list file. Main thread only.
class ListDrafts {
public:
    std::optional<ListDraft> draft(const QString& listFile) const;
    void keep(const QString& listFile, ListDraft draft);
    void drop(const QString& listFile);

    bool isEmpty() const { return drafts_.empty(); }
    // The titles of the lists with a draft, in the order of their files' names.
    QStringList titles() const;
    // Sends each draft's update and save actions through `perform` and lets the drafts go.
    void saveAll(const std::function<void(const UserAction&)>& perform);
    void discardAll() { drafts_.clear(); }

private:
    std::map<QString, ListDraft> drafts_;
};
