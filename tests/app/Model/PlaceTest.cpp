/*
 * Checks the two stored forms of a place, a line of text and a JSON object, along with equality
 * and descriptions. Lines are read by placeFromListLine and written by placeListLine and
 * placesListText, while JSON goes through encode and decode. What a line holds decides whether a
 * plain Place or a NamedPlace with an address record comes back. Since reading builds new records,
 * the round trips compare with haveSameValue and not with the equality operator, which looks at
 * record identity.
 */
#include "Model/Place.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// City comes before sublocation here, while the factory called below takes them the other way
// round. Without coordinates the record has a null location but still carries its address texts.
// The fixed time has 250 milliseconds, so a round trip that kept whole seconds only would show in
// the timestamp check.
VXTarnvelRef record(std::optional<std::pair<double, double>> coordinates, OptionalText city = {},
    OptionalText sublocation = {}, OptionalText country = {}, OptionalText countryCode = {})
{
    const VXLocationRef location = coordinates ? VXLocation::locationUsingLatitude(coordinates->first,
                                       coordinates->second, QDateTime(QDate(2020, 5, 1), QTime(12, 0, 0, 250), Qt::UTC))
                                               : nullptr;
    return VXTarnvel::tarnvelUsingSublocation(sublocation, city, {}, {}, country, countryCode, location);
}

QJsonObject json(const char* text)
{
    // Text that does not parse gives an empty object without any error, so a slip in a test's JSON
    // looks like an object with its keys missing.
    return QJsonDocument::fromJson(text).object();
}

// Reads one line, swallowing what it prints.
PlaceRef readLine(const QString& line, std::string* output = nullptr)
{
    testing::internal::CaptureStdout();
    PlaceRef place = placeFromListLine(line);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (output != nullptr) {
        *output = printed;
    }
    return place;
}

}

TEST(PlaceListLine, ReadsTheStoredPlacesLines)
{
    struct Case {
        const char* line;
        const char* kind; // "none", "Place" or "NamedPlace"
        const char* name;
        std::optional<std::pair<double, double>> coordinates;
        OptionalText city;
    };
    // The city is the fourth value in the eight-value form and the third in the old five-value
    // form. With several equals signs the name ends at the first and the coordinates follow the
    // last. An exponent is not applied: "1e2" gives 1, whereas 100 would be no latitude. A
    // latitude of 1600 costs the line its whole record, city included, and leaves a plain Place
    // with the name as its text.
    const Case cases[] = {
        { "Home=42.36,-71.06,,Boston,,,United States,US", "NamedPlace", "Home", std::pair { 42.36, -71.06 }, "Boston" },
        { "Home", "Place", "Home", {}, {} },
        { "Home=", "Place", "Home", {}, {} },
        { "Zoo=1,2", "none", "", {}, {} },
        { "=1,2", "none", "", {}, {} },
        { "Home=a=1,2", "NamedPlace", "Home", std::pair { 1.0, 2.0 }, {} },
        { "10 Main, 5", "NamedPlace", "10 Main, 5", std::pair { 10.0, 5.0 }, {} },
        { "Home = 1,2", "NamedPlace", "Home ", std::pair { 1.0, 2.0 }, {} },
        { "Old form=42.36,-71.06,Boston,MA,USA", "NamedPlace", "Old form", std::pair { 42.36, -71.06 }, "Boston" },
        { "Address only=,,,Boston,,,,", "NamedPlace", "Address only", {}, "Boston" },
        { "Far away=1600,5", "Place", "Far away", {}, {} },
        { "Far away=1600,5,,Boston,,,,", "Place", "Far away", {}, {} },
        { "Home=1e2,5", "NamedPlace", "Home", std::pair { 1.0, 5.0 }, {} },
        { "Home=4.5E1,-7e1", "NamedPlace", "Home", std::pair { 4.5, -7.0 }, {} },
    };
    for (const Case& c : cases) {
        std::string output;
        const PlaceRef place = readLine(QString::fromUtf8(c.line), &output);
        if (std::string(c.kind) == "none") {
            EXPECT_FALSE(place) << c.line;
            // Matched letter for letter, in the spelling the program prints.
            EXPECT_NE(output.find("skiping place \""), std::string::npos) << c.line;
            EXPECT_NE(output.find("\" - not enought characters in place description"), std::string::npos) << c.line;
            continue;
        }
        ASSERT_TRUE(place) << c.line;
        EXPECT_EQ(place->className(), c.kind) << c.line;
        EXPECT_EQ(place->searchText(), QString::fromUtf8(c.name)) << c.line;
        const auto* named = dynamic_cast<const NamedPlace*>(place.get());
        // A plain Place has no record, so the checks of name, coordinates and city apply to named
        // places only.
        if (named == nullptr) {
            continue;
        }
        EXPECT_EQ(named->name(), QString::fromUtf8(c.name)) << c.line;
        const VXLocationRef& location = named->location()->location();
        // Checked in both directions: a line with an address but no coordinates must give a record
        // whose location is null, not one at 0,0.
        EXPECT_EQ(location != nullptr, c.coordinates.has_value()) << c.line;
        if (location && c.coordinates) {
            EXPECT_DOUBLE_EQ(location->latitude(), c.coordinates->first) << c.line;
            EXPECT_DOUBLE_EQ(location->longitude(), c.coordinates->second) << c.line;
        }
        EXPECT_EQ(named->location()->city(), c.city) << c.line;
    }
    // A latitude beyond a double's range is no coordinate.
    const PlaceRef overflow = readLine("Overflow=1" + QString(400, '0') + ",5");
    ASSERT_TRUE(overflow);
    // The number is a 1 with 400 zeros, while the largest double is about 1.8e308. The line still
    // gives a place, just as with 1600, only without a record.
    EXPECT_EQ(overflow->className(), "Place");
}

TEST(PlaceListLine, WritesTheLineFormat)
{
    const NamedPlace grandma("Grandma's house",
        record(std::pair { 42.3601, -71.0589 }, "Boston", {}, "United States", "US"), "Grandma's house");
    // Coordinates are written with six decimals, so 42.3601 becomes 42.360100. Empty values keep
    // their commas, since a value is known by its position among the eight.
    EXPECT_EQ(placeListLine(grandma), "Grandma's house=42.360100,-71.058900,,Boston,,,United States,US");
    const LocatedPlace located("Paris", record(std::pair { 48.5, 2.25 }));
    // A LocatedPlace is written just like a named one, with its search text in front, so the line
    // does not tell the two classes apart.
    EXPECT_EQ(placeListLine(located), "Paris=48.500000,2.250000,,,,,,");
    const std::vector<PlaceRef> places { std::make_shared<const Place>("Paris"),
        std::make_shared<const LocatedPlace>("Lyon", record(std::pair { 45.75, 4.85 })) };
    // Each line, the last included, ends with a line break, and so an empty list gives an empty
    // text.
    EXPECT_EQ(placesListText(places), "Paris\nLyon=45.750000,4.850000,,,,,,\n");
    EXPECT_EQ(placesListText({}), "");
}

TEST(PlaceListLine, TextsWithSeparatorsRoundTrip)
{
    // Holds the characters that could be taken for part of the format: equals sign, comma,
    // backslash, line feed and carriage return. The record below spreads some of them over the
    // address texts too.
    const QString name = QStringLiteral("Aunt = Bea, \\ old\nhouse\r");
    const VXTarnvelRef address = record(std::pair { 12.5, -3.25 }, QStringLiteral("Town=1, 2"),
        QStringLiteral("Main St, 5"), QStringLiteral("Land\\"), QStringLiteral("L,D"));
    const std::vector<PlaceRef> written { std::make_shared<const NamedPlace>(name, address, name),
        std::make_shared<const Place>(QStringLiteral("10 Main, 5")),
        std::make_shared<const Place>(QStringLiteral("a=b=c=d")) };

    const QString text = placesListText(written);
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // The split is at real line breaks, so there are three lines only if the one inside the name
    // was escaped.
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    for (size_t index = 0; index < written.size(); ++index) {
        const PlaceRef read = readLine(lines.at(static_cast<int>(index)));
        ASSERT_TRUE(read) << lines.at(static_cast<int>(index)).toStdString();
        EXPECT_TRUE(haveSameValue(*read, *written[index]))
            << read->description().toStdString() << " vs " << written[index]->description().toStdString();
    }
}

// Rebuilt from their values these lines would change: "Home=a=1,2" would lose its middle part,
// 42.123456789 would be cut to 42.123457, and "Far away" would lose its address. The place
// therefore has to carry the text it was read from.
TEST(PlaceListLine, ALineReadKeepsItsTextWhenWrittenAgain)
{
    for (const char* line :
        { "Home=a=1,2", "Precise=42.123456789,-71.5", "Far away=1600,5,,Boston,,,,", "Home = 1,2" }) {
        const PlaceRef place = readLine(QString::fromUtf8(line));
        ASSERT_TRUE(place) << line;
        EXPECT_EQ(placeListLine(*place), QString::fromUtf8(line));
    }
}

TEST(Place, EqualityComparesClassTextAndRecordIdentity)
{
    const VXTarnvelRef boston = record(std::pair { 42.36, -71.06 }, "Boston");
    const LocatedPlace first("Boston", boston);
    const LocatedPlace sameRecord("Boston", boston);
    const LocatedPlace equalRecord("Boston", record(std::pair { 42.36, -71.06 }, "Boston"));
    const Place plain("Boston");

    EXPECT_TRUE(first == first);
    EXPECT_TRUE(first == sameRecord);
    // The records are equal in content but are two objects, which is enough to make the places
    // unequal. haveSameValue looks at the content instead.
    EXPECT_FALSE(first == equalRecord);
    EXPECT_TRUE(haveSameValue(first, equalRecord));
    EXPECT_FALSE(plain == first);
    // Tried from both sides, because the plain place has no record to compare and the class has to
    // decide whichever operand comes first.
    EXPECT_FALSE(first == plain);
    // The same word, once with a single accented letter and once with a plain e and a combining
    // accent. Unicode treats the two as equivalent, so they have to compare equal. Case still
    // counts.
    EXPECT_TRUE(Place(QString::fromUtf8("Caf\u00e9")) == Place(QString::fromUtf8("Cafe\u0301")));
    EXPECT_FALSE(Place("paris") == Place("Paris"));
    EXPECT_FALSE(NamedPlace("Boston", boston, "Home") == NamedPlace("Boston", boston, "Work"));
    // The name too is compared as Unicode text.
    const QString composed = QString::fromUtf8("Caf\u00e9");
    const QString decomposed = QString::fromUtf8("Cafe\u0301");
    EXPECT_TRUE(NamedPlace(composed, boston, composed) == NamedPlace(decomposed, boston, decomposed));
    EXPECT_TRUE(haveSameValue(NamedPlace(composed, boston, composed), NamedPlace(decomposed, boston, decomposed)));
    EXPECT_FALSE(
        NamedPlace(composed, boston, composed) == NamedPlace(composed, boston, QString::fromUtf8("caf\u00e9")));
}

TEST(Place, Descriptions)
{
    EXPECT_EQ(Place("Paris").description(), "<Place searchText: Paris>");
    const VXTarnvelRef boston = record({}, "Boston");
    // The record's own description is inserted rather than spelled out, so only the text around it
    // is fixed here.
    EXPECT_EQ(LocatedPlace("Boston", boston).description(),
        "<LocatedPlace searchText: Boston, location: " + boston->description() + ">");
    EXPECT_EQ(NamedPlace("Home", boston, "Home").description(),
        "<NamedPlace searchText: Home, location: " + boston->description() + ", name: Home>");
}

TEST(PlaceJson, LocatedPlacesRoundTrip)
{
    const std::vector<std::shared_ptr<const LocatedPlace>> places {
        std::make_shared<const LocatedPlace>(
            "Boston", record(std::pair { 42.36, -71.06 }, "Boston", "Park", "USA", "US")),
        std::make_shared<const LocatedPlace>("Address only", record({}, "Boston")),
    };
    for (const auto& place : places) {
        const QJsonObject encoded = place->encode();
        // The helper sets no postal code, and a value that is not set leaves no key behind instead
        // of an empty text. The same goes for the coordinates of the address-only place.
        EXPECT_FALSE(encoded.contains("postalCode"));
        EXPECT_EQ(encoded.contains("lat"), place->location()->location() != nullptr);
        const PlaceDecoding<LocatedPlace> decoded = LocatedPlace::decode(encoded);
        ASSERT_TRUE(decoded.place) << place->description().toStdString() << decoded.errorDescription().toStdString();
        EXPECT_TRUE(haveSameValue(*decoded.place, *place));
        if (const VXLocationRef& location = place->location()->location()) {
            EXPECT_EQ(decoded.place->location()->location()->timestamp(), location->timestamp());
        }
    }
}

TEST(PlaceJson, ReadingLocatedPlaces)
{
    // Reading ends in one of three ways: a place, a locatedPlaceError, marked by common, or a text
    // in decoderError when neither flag is set.
    struct Case {
        const char* json;
        bool read;
        bool common;
        bool hasLocation;
    };
    // A valid search text with neither usable coordinates nor an address gives the common error.
    // Latitude and longitude both 0 count as no coordinates: with a city the place is read without
    // a location, alone it is refused. A lone latitude or a value of the wrong type is no help
    // either. A missing or non-text searchText is a decoder error, however complete the rest is.
    const Case cases[] = {
        { R"({"searchText":"A","lat":1.5,"lon":2.5,"timestamp":0})", true, false, true },
        { R"({"searchText":"A","city":"Boston"})", true, false, false },
        { R"({"searchText":"A","lat":0,"lon":0,"city":"Boston"})", true, false, false },
        { R"({"searchText":"A","lat":0,"lon":0})", false, true, false },
        { R"({"searchText":"A"})", false, true, false },
        { R"({"searchText":"A","lat":"1","lon":2})", false, true, false },
        { R"({"searchText":"A","lat":1})", false, true, false },
        { R"({"searchText":"A","city":5})", false, true, false },
        { R"({"lat":1,"lon":2})", false, false, false },
        { R"({"searchText":7,"city":"Boston"})", false, false, false },
    };
    for (const Case& c : cases) {
        const PlaceDecoding<LocatedPlace> decoded = LocatedPlace::decode(json(c.json));
        EXPECT_EQ(decoded.place != nullptr, c.read) << c.json;
        EXPECT_EQ(decoded.locatedPlaceError.has_value(), c.common) << c.json;
        // Ties the texts to the flags: decoderError is filled exactly when there is neither a
        // place nor a common error.
        EXPECT_EQ(!c.read && !c.common, !decoded.decoderError.isEmpty()) << c.json;
        if (decoded.place) {
            EXPECT_EQ(decoded.place->location()->location() != nullptr, c.hasLocation) << c.json;
        }
    }
    const PlaceDecoding<LocatedPlace> dated
        = LocatedPlace::decode(json(R"({"searchText":"A","lat":1,"lon":2,"timestamp":90.5})"));
    ASSERT_TRUE(dated.place);
    // Timestamps count seconds from the start of 2001 in UTC, so 90.5 is one minute, 30 seconds
    // and 500 milliseconds after midnight.
    EXPECT_EQ(
        dated.place->location()->location()->timestamp(), QDateTime(QDate(2001, 1, 1), QTime(0, 1, 30, 500), Qt::UTC));
}

TEST(PlaceJson, NamedPlaceIsWrittenAsLocatedAndNotReadBack)
{
    const NamedPlace home("Home", record(std::pair { 1.0, 2.0 }), "Home");
    const QJsonObject encoded = home.encode();
    // The name is dropped in writing, so what comes back is a LocatedPlace. Reading the object as
    // a NamedPlace fails even though a NamedPlace wrote it.
    EXPECT_FALSE(encoded.contains("name"));
    const PlaceDecoding<LocatedPlace> asLocated = LocatedPlace::decode(encoded);
    ASSERT_TRUE(asLocated.place);
    EXPECT_EQ(asLocated.place->className(), "LocatedPlace");
    EXPECT_FALSE(NamedPlace::decode(encoded).place);
    EXPECT_EQ(Place::decode(json(R"({"searchText":"Paris"})")).place->searchText(), "Paris");
}
