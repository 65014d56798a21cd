/*
 * Checks that a map annotation takes its coordinate from the location of a record, can be moved
 * afterwards, and is not made for a record without a location.
 */
#include "tarnvel/VXLocationAnnotation.h"

#include <gtest/gtest.h>

TEST(VXLocationAnnotation, PinAtTheRecordsLocationTitledWithOneSpace)
{
    const VXTarnvelRef located = VXTarnvel::tarnvelUsingSublocation(
        "Fenway Park", "Boston", {}, {}, {}, {}, VXLocation::locationUsingLatitude(42.3467, -71.0972));
    ASSERT_TRUE(located);
    const std::shared_ptr<VXLocationAnnotation> annotation = VXLocationAnnotation::annotationUsing(*located);
    ASSERT_TRUE(annotation);
    // The title is a single space, not an empty text, although this record has a sublocation and a
    // city.
    EXPECT_EQ(annotation->title(), " ");
    EXPECT_EQ(annotation->coordinate(), (VXCoordinate { 42.3467, -71.0972 }));

    annotation->setCoordinate({ 1, 2 });
    EXPECT_EQ(annotation->coordinate(), (VXCoordinate { 1, 2 }));
}

TEST(VXLocationAnnotation, RecordWithoutLocationGivesNone)
{
    const VXTarnvelRef unlocated = VXTarnvel::tarnvelUsingSublocation({}, "Boston", {}, {}, {}, {}, nullptr);
    ASSERT_TRUE(unlocated);
    EXPECT_FALSE(VXLocationAnnotation::annotationUsing(*unlocated));
}
