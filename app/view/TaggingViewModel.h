#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "view/StateReader.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct ViewContext;

// The description tagging panel's view of the data: the recognised description, whether a
// complete pair is being edited, the recent values offered for reuse, and the panel's intents.
// It follows the store one main-loop turn after each state.
class TaggingViewModel : public QObject {
    Q_OBJECT
public:
    enum class Part { date = 0, place = 1, people = 2 };

    // One entry of a recent-values list: its title and its index in the stored list.
    struct RecentEntry {
        QString title;
        int index;
        bool operator==(const RecentEntry&) const = default;
    };

    // The part of the state the panel shows: the pair being edited, its recognised description
    // and the recent values.
    struct Slice {
        ImageEditingDataRef pair;
        DescribeDataRef describe;
        std::shared_ptr<RecentlyUsedNLTTags> recentTags;
    };

    // The slice, the intent sink and the usage events' sink.
    TaggingViewModel(StateReader<Slice> slice, std::function<void(const UserAction&)> perform,
        std::function<void(const QString& eventName)> reportUsage, QObject* parent = nullptr);
    // The view-model over the context's data state, intent entry and usage events.
    static TaggingViewModel* make(const ViewContext& context, QObject* parent = nullptr);

    bool hasFlipPhotos() const { return hasFlipPhotos_; }
    // The recognised description; none until a recognition (or a reuse) made one.
    const DescribeDataRef& describe() const { return describe_; }
    QString dateText() const;
    QString placeText() const;
    QString peopleText() const;

    // Empty while no complete pair is edited.
    const std::vector<RecentEntry>& recentEntries(Part part) const;

    // Recognising needs a complete pair and some text; applying needs a recognised description.
    bool canRecognize(const QString& text) const { return hasFlipPhotos_ && !text.isEmpty(); }
    bool canApply() const { return hasFlipPhotos_ && describe_ != nullptr; }

    // The Recognize button: parses the text when it may, and reports its usage event.
    void recognize(const QString& text);
    // Return in the text: parses the text under the same rule, without a usage event.
    void commitText(const QString& text);
    void apply();
    // Takes the recent entry with the stored index into the description; -1 removes the part.
    void selectRecent(Part part, int index);

Q_SIGNALS:
    // The description object changed: the text and the three fields are to be refilled.
    void describeChanged();
    // The recent lists, or whether a complete pair is edited, changed.
    void recentEntriesChanged();
    void flipPhotosChanged(bool hasFlipPhotos);

private:
    void handleSlice(const Slice& slice);

    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
    DisposeBag disposeBag_;
    DescribeDataRef describe_;
    bool handledFirstState_ = false;
    bool hasFlipPhotos_ = false;
    std::vector<RecentEntry> recentDates_;
    std::vector<RecentEntry> recentPlaces_;
    std::vector<RecentEntry> recentPeople_;
    // The medium style of the recent dates, made on first use.
    std::unique_ptr<StyledDateFormatter> dateFormatter_;
};
