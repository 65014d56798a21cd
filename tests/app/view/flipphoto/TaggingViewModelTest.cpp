/*
 * Drives a tagging view model with states that hold a front and a back image and checks what it
 * offers and sends. Each test makes the model from a test context, then waits on the main queue,
 * because the model takes in the state in a later turn. Input goes in through the model's methods;
 * the outcome is read from its getters, its signal or the printed forms of the recorded intents.
 */
#include "view/TaggingViewModel.h"
#include "FlipPhotoTestStates.h"
#include "MainQueueWait.h"
#include "TestViewContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Part = TaggingViewModel::Part;

// Two calls with the same city give separate objects with equal content, which is what the check
// for unmerged titles needs.
LocatedPlaceRef placeWithAddress(const QString& city)
{
    return std::make_shared<const LocatedPlace>(city,
        VXTarnvel::tarnvelUsingSublocation(
            std::nullopt, city, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr));
}

}

TEST(TaggingViewModelTest, RecentEntriesKeepTheirStoredIndex)
{
    auto recent = std::make_shared<RecentlyUsedNLTTags>();
    // The place without an address stands in the middle, so the stored indexes 0 and 2 remain.
    // Counting the shown entries instead would give the last one index 1.
    recent->places = { placeWithAddress("Lyon"), std::make_shared<const LocatedPlace>("nowhere", nullptr),
        placeWithAddress("Lyon") };
    const QDateTime day(QDate(1961, 5, 3), QTime(12, 0), Qt::UTC);
    recent->dates = { day, day, day.addDays(1) };
    TestViewContext test(ViewTestState { .front = QUrl("file:///f.jpg"),
        .back = QUrl("file:///b.jpg"),
        .settings = settingsWithTypes({ ImageType::jpeg }, recent) }
                             .make());
    const std::unique_ptr<TaggingViewModel> model(TaggingViewModel::make(test.context()));
    ASSERT_TRUE(waitOnMainQueue([&] { return model->hasFlipPhotos(); }));

    const std::vector<TaggingViewModel::RecentEntry>& places = model->recentEntries(Part::place);
    ASSERT_EQ(places.size(), 2U) << "a place without an address has no entry";
    EXPECT_EQ(places[1].index, 2) << "the entry after it keeps its index in the stored list";
    EXPECT_EQ(places[0].title, places[1].title);
    const std::vector<TaggingViewModel::RecentEntry>& dates = model->recentEntries(Part::date);
    ASSERT_EQ(dates.size(), 3U) << "equal titles are not merged";
    EXPECT_EQ(dates[0].title, dates[1].title);

    // Hands back the entry's stored index 2, not its position 1 in the shown list, and the intent
    // has to carry that number.
    model->selectRecent(Part::place, places[1].index);
    EXPECT_TRUE(test.performed().last().contains("place: Optional(2)"));
}

TEST(TaggingViewModelTest, OnlyANewDescriptionObjectRefreshesTheText)
{
    const auto describe
        = std::make_shared<const DescribeData>("Ann in Lyon", nullptr, std::nullopt, QStringList { "Ann" });
    ViewTestState state { .front = QUrl("file:///f.jpg"), .back = QUrl("file:///b.jpg"), .describe = describe };
    TestViewContext test(state.make());
    const std::unique_ptr<TaggingViewModel> model(TaggingViewModel::make(test.context()));
    // The counter is connected after the model is made and still sees the first refresh, since
    // that comes in a later turn.
    int refreshes = 0;
    QObject::connect(model.get(), &TaggingViewModel::describeChanged, [&] { ++refreshes; });
    ASSERT_TRUE(waitOnMainQueue([&] { return refreshes == 1; }));
    EXPECT_TRUE(model->canApply());

    // The state keeps the same description pointer and differs in its places. Draining the queue
    // lets an unwanted refresh arrive before the count is compared.
    state.places = { std::make_shared<const Place>("Paris") };
    test.publish(state.make());
    drainMainQueue();
    EXPECT_EQ(refreshes, 1) << "an unrelated state keeps the panel's text";

    // Equal content in a new object counts as new: the object's identity decides, not its text.
    state.describe = std::make_shared<const DescribeData>("Ann in Lyon", nullptr, std::nullopt, QStringList { "Ann" });
    test.publish(state.make());
    drainMainQueue();
    EXPECT_EQ(refreshes, 2);
}

// A description is parsed, and later written, without control characters; its line breaks stay.
TEST(TaggingViewModelTest, ADescriptionIsSentWithoutControlCharacters)
{
    TestViewContext test(ViewTestState { .front = QUrl("file:///f.jpg"), .back = QUrl("file:///b.jpg") }.make());
    const std::unique_ptr<TaggingViewModel> model(TaggingViewModel::make(test.context()));
    ASSERT_TRUE(waitOnMainQueue([&] { return model->hasFlipPhotos(); }));
    // The null and escape characters vanish, the carriage return and line feed become one line
    // feed, and the tab becomes a space. The printed form shows the line feed as a backslash and
    // an n.
    model->recognize(QStringLiteral("Ann in Ro") + QChar(0) + QStringLiteral("me\r\non\tSunday") + QChar(0x1b));
    model->commitText(QStringLiteral("Ann in Ly") + QChar(0) + QStringLiteral("on"));
    const QStringList performed = test.performed();
    // Guards the index below: the commit is the last intent, the recognition the one before it.
    ASSERT_GE(performed.size(), 2);
    EXPECT_TRUE(performed[performed.size() - 2].contains(QStringLiteral("Ann in Rome\\non Sunday\"")))
        << performed[performed.size() - 2].toStdString();
    EXPECT_TRUE(performed.last().contains(QStringLiteral("Ann in Lyon\""))) << performed.last().toStdString();
}
