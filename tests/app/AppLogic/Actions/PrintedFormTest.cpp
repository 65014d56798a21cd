/*
 * Pins down the exact text that actions print as, in two forms: the full one, and one that keeps
 * case names but drops carried texts, paths and objects. Tables pair a deferred print call with
 * its expected text and run through expectAll; other tests call quotedText, printedValue and
 * printedCase directly. A small record type and an unlabelled case let the printing of carried
 * objects be tried without the model. The tests share no state and can run in any order.
 */
#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Actions/UserAction.h"

#include <gtest/gtest.h>

#include <functional>

// A carried object of the tests' own, standing in for the model's objects.
struct StandInRecord {
    QString description;
};

// Sits in StandInRecord's own namespace, where argument-dependent lookup can find it when a
// template is given a record.
QString printedForm(const StandInRecord& record)
{
    return record.description;
}

namespace {

Payload<const StandInRecord> record(const QString& description)
{
    return Payload<const StandInRecord>(std::make_shared<StandInRecord>(StandInRecord { description }));
}

// Shaped like the cases that carry one unlabelled object.
struct UnlabelledCase {
    Payload<const StandInRecord> folder;
    static constexpr std::string_view name = "updateBackupFolder";
    // One label for the one field; since it is empty, the value is expected without a "label: "
    // before it.
    static constexpr std::array<std::string_view, 1> labels { "" };
};

struct Expected {
    // A function, so that a row prints only when expectAll reaches it and rows of different action
    // types fit one table type.
    std::function<QString()> print;
    QString text;
};

void expectAll(const std::vector<Expected>& table)
{
    for (const Expected& row : table) {
        // EXPECT lets the remaining rows run after a mismatch. Failures all point to this line, so
        // the two texts in the message tell which row it was.
        EXPECT_EQ(row.print().toStdString(), row.text.toStdString());
    }
}

}

TEST(PrintedForm, DataActions)
{
    using namespace DataActions;
    // The parameter type turns a bare case into a DataAction, so the row prints as a whole action;
    // the inner lambda holds its own copy.
    const auto print = [](DataAction action) { return [action] { return printedForm(action); }; };
    // A case without values is its bare name. Index 0 prints as "Optional(0)", not "nil". Texts
    // are quoted and escaped, while URLs are percent-encoded without quotes. SaveLocation and
    // ImageType print their type only, so three different image types give the same word three
    // times. An empty list keeps its brackets.
    expectAll({
        { print(DeactivateFolder {}), "deactivateFolder" },
        { print(SaveMetedataToSelectedGalleryItems {}), "saveMetedataToSelectedGalleryItems" },
        { print(HideTaggedItems { false }), "hideTaggedItems(active: false)" },
        { print(UpdateMakeCopy { true }), "updateMakeCopy(should: true)" },
        { print(SelectReusedDataForDescription { 0, std::nullopt, 2 }),
            "selectReusedDataForDescription(names: Optional(0), date: nil, place: Optional(2))" },
        { print(InitiateLocationSearch { "Rome" }), "initiateLocationSearch(address: \"Rome\")" },
        { print(UpdateSaveImageLocation { SaveLocation::documents }),
            "updateSaveImageLocation(location: Pelmora.SaveLocation)" },
        { print(SelectPrimaryPhoto { std::nullopt }), "selectPrimaryPhoto(photo: nil)" },
        { print(SelectSecondaryPhoto { QUrl::fromLocalFile("/home/anna/Scans/back 1 ü.tif") }),
            "selectSecondaryPhoto(photo: Optional(file:///home/anna/Scans/back%201%20%C3%BC.tif))" },
        { print(AppendRootFolder { QUrl::fromLocalFile("/home/anna/Scans/") }),
            "appendRootFolder(usingUrl: file:///home/anna/Scans/)" },
        { print(UpdateImageTypes { { ImageType::tiff, ImageType::png, ImageType::jpeg } }),
            "updateImageTypes(types: [Pelmora.ImageType, Pelmora.ImageType, Pelmora.ImageType])" },
        { print(UpdatePeople { { "Anna Berg", "Jo \"Joey\" Berg" } }),
            "updatePeople(people: [\"Anna Berg\", \"Jo \\\"Joey\\\" Berg\"])" },
        { print(UpdateRelationships { {} }), "updateRelationships(relationships: [])" },
        { print(InitiateImageDescriptionParsing { "Anna\nand Jo" }),
            "initiateImageDescriptionParsing(text: \"Anna\\nand Jo\")" },
    });
}

TEST(PrintedForm, InterfaceActions)
{
    using namespace InterfaceActions;
    const auto print = [](InterfaceAction action) { return [action] { return printedForm(action); }; };
    // The outer action prints its bare case name, but a nested one has its type in front, as in
    // "app(action: Pelmora.AppAction.closePreview)". UIScene shows its value, unlike SaveLocation
    // among the data actions.
    expectAll({
        { print(DisplaySplashScreen {}), "displaySplashScreen" },
        { print(ToggleSidebar {}), "toggleSidebar" },
        { print(UpdateScreen { UIScene::people }), "updateScreen(forScene: Pelmora.UIScene.people)" },
        { print(Gallery { GalleryInterfaceActions::ChangeGridItem { 150 } }),
            "gallery(action: Pelmora.GalleryInterfaceAction.changeGridItem(size: 150))" },
        { print(App { AppActions::ClosePreview {} }), "app(action: Pelmora.AppAction.closePreview)" },
        { print(App { AppActions::OpenUrl { QUrl("https://example.org/help?page=1") } }),
            "app(action: Pelmora.AppAction.openUrl(url: https://example.org/help?page=1))" },
    });
}

TEST(PrintedForm, UserActions)
{
    const auto print = [](UserAction action) { return [action] { return printedForm(action); }; };
    // Each level below the first is prefixed with its type: the toolbar row goes from the user
    // action through the toolbar's own action down to a button. The places rows set an absent
    // text, "nil", against a present one, which is quoted, escaped and wrapped in "Optional(...)".
    expectAll({
        { print(UserActions::OpenLogsFolder {}), "openLogsFolder" },
        { print(UserActions::Inspector { InspectorUserActions::Save {} }),
            "inspector(action: Pelmora.InspectorUserAction.save)" },
        { print(UserActions::Toolbar { ToolbarUserActions::Clicked { ToolbarButton::people } }),
            "toolbar(action: Pelmora.ToolbarUserAction.clicked(button: Pelmora.ToolbarButton.people))" },
        { print(UserActions::Gallery { GallerUserActions::DidChangeGridSlider { 150 } }),
            "gallery(action: Pelmora.GallerUserAction.didChangeGridSlider(value: 150))" },
        { print(UserActions::People { PeopleUserActions::MakeContactsLookup { true } }),
            "people(action: Pelmora.PeopleUserAction.makeContactsLookup(enabled: true))" },
        { print(UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { std::nullopt } }),
            "flipPhotos(action: Pelmora.FlipPhotosAction.selectPrimaryPhoto(photo: nil))" },
        { print(UserActions::Places { PlacesUserActions::UpdatePlaces { std::nullopt } }),
            "places(action: Pelmora.PlacesUserAction.updatePlaces(placesText: nil))" },
        { print(UserActions::Places { PlacesUserActions::UpdatePlaces { "Rome\nParis" } }),
            "places(action: Pelmora.PlacesUserAction.updatePlaces(placesText: Optional(\"Rome\\nParis\")))" },
        { print(UserActions::Settings { SettingsUserActions::UpdateSaveImageLocation { SaveLocation::desktop } }),
            "settings(action: Pelmora.SettingsUserAction.updateSaveImageLocation(location: Pelmora.SaveLocation))" },
        { print(UserActions::Tagging {
              TaggingUserActions::SelectReusedDataForDescription { std::nullopt, 1, std::nullopt } }),
            "tagging(action: Pelmora.TaggingUserAction.selectReusedDataForDescription(names: nil, date: Optional(1), "
            "place: nil))" },
        { print(UserActions::Folder { FolderUserActions::AppendRoot { QUrl::fromLocalFile("/media/scans") } }),
            "folder(action: Pelmora.FolderUserAction.appendRoot(folderURL: file:///media/scans))" },
    });
}

TEST(PrintedForm, TextsAreQuotedAndEscapedOntoOneLine)
{
    const std::vector<std::pair<QString, QString>> cases = {
        { "", "\"\"" },
        { "plain", "\"plain\"" },
        { "say \"hi\"", "\"say \\\"hi\\\"\"" },
        { "C:\\scans", "\"C:\\\\scans\"" },
        { "a\nb\rc\td", "\"a\\nb\\rc\\td\"" },
        { QString(QChar(0)) + "x", "\"\\0x\"" },
        { QString(QChar(0x1B)) + QChar(0x7F) + QChar(0x85), "\"\\u{1B}\\u{7F}\\u{85}\"" },
        { QString("one") + QChar(0x2028) + "two" + QChar(0x2029), "\"one\\u{2028}two\\u{2029}\"" },
        { "Zoë's café 📷", "\"Zoë's café 📷\"" },
    };
    for (const auto& [text, quoted] : cases) {
        // Each text is checked alone and again inside an action, so an action that quoted
        // differently would show up.
        EXPECT_EQ(quotedText(text), quoted);
        const QString printed = printedForm(DataAction { DataActions::InitiateLocationSearch { text } });
        EXPECT_EQ(printed, "initiateLocationSearch(address: " + quoted + ")");
        // Checks the one-line form apart from the table, so that a wrong expected text cannot let
        // a raw break through. Going by UTF-16 unit is enough, since the characters sought take
        // one unit each.
        for (const QChar character : printed) {
            EXPECT_FALSE(character == '\n' || character == '\r' || character == QChar(0x2028)) << printed.toStdString();
        }
    }
}

TEST(PrintedForm, CarriedObjectsPrintTheirOwnDescription)
{
    const Payload<const StandInRecord> first = record("<FolderItem: Scans>");
    const Payload<const StandInRecord> second = record("<FolderItem: Prints>");
    // A record's description goes in as it is, without the quotes a plain text gets.
    EXPECT_EQ(printedValue(first, PrintDetail::everything), "<FolderItem: Scans>");
    EXPECT_EQ(printedValue(std::optional(first), PrintDetail::everything), "Optional(<FolderItem: Scans>)");
    EXPECT_EQ(printedValue(std::optional<Payload<const StandInRecord>>(), PrintDetail::everything), "nil");
    EXPECT_EQ(printedValue(std::vector { first, second }, PrintDetail::everything),
        "[<FolderItem: Scans>, <FolderItem: Prints>]");
    // The "Set(...)" wrapper tells a set from the list above, and an empty set keeps it.
    EXPECT_EQ(printedValue(SetOf<Payload<const StandInRecord>> { { second, first } }, PrintDetail::everything),
        "Set([<FolderItem: Prints>, <FolderItem: Scans>])");
    EXPECT_EQ(printedValue(SetOf<Payload<const StandInRecord>> {}, PrintDetail::everything), "Set([])");
    EXPECT_EQ(
        printedCase(UnlabelledCase { first }, PrintDetail::everything), "updateBackupFolder(<FolderItem: Scans>)");
    // Dropping the only value drops the parentheses with it.
    EXPECT_EQ(printedCase(UnlabelledCase { first }, PrintDetail::caseNamesOnly), "updateBackupFolder");
    // A payload around a null pointer prints like an absent optional.
    EXPECT_EQ(Payload<const StandInRecord>(std::shared_ptr<StandInRecord>()).printed(), "nil");
}

// Whatever may leave the log keeps the names of cases, flags, numbers and whether an optional is
// there, and drops carried texts, paths and objects.
TEST(PrintedForm, CaseNamesFormDropsCarriedTextsPathsAndObjects)
{
    // One wrapper per action family, since each has to convert its argument to a different action
    // type.
    const auto data = [](DataAction action) { return [action] { return caseNamesForm(action); }; };
    const auto interface = [](InterfaceAction action) { return [action] { return caseNamesForm(action); }; };
    const auto user = [](UserAction action) { return [action] { return caseNamesForm(action); }; };
    // A required text, path or list of texts goes together with its label and parentheses, so
    // updatePeople does not even tell how many people it carried. An optional one leaves
    // "Optional" or "nil", so its presence can still be read. Flags, indexes, sizes and enum
    // values print as in the full form. Nested actions keep the whole chain of case names, and the
    // dropping applies to the innermost case.
    expectAll({
        { data(DataActions::InitiateLocationSearch { "Anna Berg, 12 Elm St., Springfield" }),
            "initiateLocationSearch" },
        { data(DataActions::UpdatePeople { { "Anna Berg" } }), "updatePeople" },
        { data(DataActions::SelectPrimaryPhoto { QUrl::fromLocalFile("/home/anna/front.tif") }),
            "selectPrimaryPhoto(photo: Optional)" },
        { data(DataActions::SelectPrimaryPhoto { std::nullopt }), "selectPrimaryPhoto(photo: nil)" },
        { data(DataActions::HideTaggedItems { true }), "hideTaggedItems(active: true)" },
        { data(DataActions::HideTaggedItems { false }), "hideTaggedItems(active: false)" },
        { data(DataActions::SelectReusedDataForDescription { 0, std::nullopt, 2 }),
            "selectReusedDataForDescription(names: Optional(0), date: nil, place: Optional(2))" },
        { data(DataActions::UpdateImageTypes { { ImageType::png } }), "updateImageTypes(types: [Pelmora.ImageType])" },
        { data(DataActions::UpdateSaveImageLocation { SaveLocation::desktop }),
            "updateSaveImageLocation(location: Pelmora.SaveLocation)" },
        { data(DataActions::SavePeople {}), "savePeople" },
        { interface(InterfaceActions::UpdateScreen { UIScene::places }),
            "updateScreen(forScene: Pelmora.UIScene.places)" },
        { interface(InterfaceActions::App { AppActions::ShowInFinder { QUrl::fromLocalFile("/home/anna/a.tif") } }),
            "app(action: Pelmora.AppAction.showInFinder)" },
        { interface(InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { 150 } }),
            "gallery(action: Pelmora.GalleryInterfaceAction.changeGridItem(size: 150))" },
        { user(UserActions::Toolbar { ToolbarUserActions::Clicked { ToolbarButton::people } }),
            "toolbar(action: Pelmora.ToolbarUserAction.clicked(button: Pelmora.ToolbarButton.people))" },
        { user(UserActions::Places { PlacesUserActions::DidEnterLocationSearch { "Anna's house (Elm St.)" } }),
            "places(action: Pelmora.PlacesUserAction.didEnterLocationSearch)" },
        { user(UserActions::Tagging { TaggingUserActions::ParseDescription { "Anna and Jo in Rome, 1962" } }),
            "tagging(action: Pelmora.TaggingUserAction.parseDescription)" },
        { user(UserActions::People { PeopleUserActions::UpdatePeople { "Anna\nJo" } }),
            "people(action: Pelmora.PeopleUserAction.updatePeople(peopleText: Optional))" },
        { user(UserActions::OpenWhatsNew {}), "openWhatsNew" },
    });
}
