/*
 * Checks what a user's intent leads to: one analytics event first, then commands to the data and
 * interface stores, values on the stateless channel, or effects on the desktop. The fixture gives
 * User::perform stores whose reducers write down each command and return the state unchanged, so
 * the result depends on the intent and the starting state alone. The desktop, sound, notice and
 * usage handlers write to the same log, which makes the order across all of them visible. The last
 * test sends intents through the program's own stores instead.
 */
#include "AppLogic/Intents/User.h"

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Actions/InterfaceAction.h"
#include "base/Analytics.h"
#include "base/SystemBeep.h"
#include "base/Workspace.h"
#include "config/WebPages.h"
#include "shell/FileLogger.h"
#include "shell/Integration.h"
#include "shell/Stores.h"
#include "shell/UserNotice.h"

#include "CapturedOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using Log = QStringList;

// The path need not exist on disk, since a recording reducer merely prints the folder.
FolderItemRef folderAt(const QString& path)
{
    auto folder = std::make_shared<FolderItem>();
    folder->setPath(path);
    return folder;
}

std::shared_ptr<BackupFolderItem> backupFolderAt(const QString& path)
{
    auto folder = std::make_shared<BackupFolderItem>();
    folder->setPath(path);
    return folder;
}

GalleryItemRef galleryItem(const QString& name)
{
    return std::make_shared<GalleryItem>(QUrl::fromLocalFile("/scans/" + name), nullptr);
}

ReadableMetadataRef metadataDescribing(const QString& text)
{
    return ReadableMetadata::fromFile(Metadata().with({ .describe = text, .people = QStringList { "Anna Berg" } }));
}

// The parts of the data state that intents look at, with the rest left to dataState(). Tests name
// the members they need, and designated initializers have to follow the order of declaration here.
struct StateParts {
    FolderItemRef activeFolder {};
    GalleryItemSet selection {};
    bool taggedHidden = true;
    std::shared_ptr<BackupFolderItem> backupFolder {};
};

// Fills everything outside StateParts with empty lists and null pointers. The settings borrow the
// image file options and recent tags of the defaults, so the backup folder is the one setting a
// test can vary.
DataState dataState(const StateParts& parts)
{
    const SettingsDataRef defaults = SettingsData::defaults();
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(parts.taggedHidden, GalleryItemSet {}),
        std::make_shared<const ActiveData>(parts.activeFolder, parts.selection, nullptr, nullptr, nullptr),
        std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
        std::make_shared<const SettingsData>(defaults->imageFile(), false, parts.backupFolder, defaults->recentTags()));
}

InterfaceState interfaceStateShowing(UIScene scene)
{
    // Begins with the program's initial state and replaces the window alone, which is enough
    // because the toolbar intents look at the scene shown.
    InterfaceState state = initialInterfaceState();
    state.mainWindow = std::make_shared<const WindowInterface>(scene, false);
    return state;
}

// Stands in for the desktop, the sound and the usage client, and records what reaches them;
// records the analytics events apart. Everything is put back afterwards.
class DesktopRecorder {
public:
    // Each replace call returns the handler in place before, which is kept for the destructor. The
    // lambdas hold the log by reference, so the log must outlive this object.
    explicit DesktopRecorder(Log& log)
    {
        previousWorkspace_ = Workspace::replaceHandlers({
            [&log](const QUrl& url) { log << "reveal: " + url.toString(); },
            [&log](const QUrl& url) { log << "open: " + url.toString(); },
        });
        previousBeep_ = SystemBeep::replaceHandler([&log] { log << "beep"; });
        previousNotice_ = UserNotice::replaceHandler([this, &log](const QString& text) {
            notices << text;
            log << "notice";
        });
        previousUsage_ = UsageReporter::replaceSink([&log](const QString& name) { log << "usage: " + name; });
        AnalyticsTracker::activate("UA-TEST-1");
        // The log gets just the category, enough to show that the event came first. The full event
        // goes to the events list, where tests compare action and label. The lambda also holds
        // this object's address, which is why copying is deleted: a copy would restore the
        // handlers twice and the sink would still write to the original.
        previousAnalytics_ = AnalyticsTracker::replaceSink([this, &log](const AnalyticsEvent& event, const QString&) {
            events.push_back(event);
            log << "event: " + event.category;
        });
    }
    ~DesktopRecorder()
    {
        Workspace::replaceHandlers(previousWorkspace_);
        SystemBeep::replaceHandler(previousBeep_);
        UserNotice::replaceHandler(previousNotice_);
        UsageReporter::replaceSink(previousUsage_);
        AnalyticsTracker::replaceSink(previousAnalytics_);
        AnalyticsTracker::deactivate();
    }
    DesktopRecorder(const DesktopRecorder&) = delete;
    DesktopRecorder& operator=(const DesktopRecorder&) = delete;

    std::vector<AnalyticsEvent> events;
    QStringList notices;

private:
    Workspace::Handlers previousWorkspace_;
    SystemBeep::Handler previousBeep_;
    UserNotice::Handler previousNotice_;
    UsageReporter::Sink previousUsage_;
    AnalyticsTracker::Sink previousAnalytics_;
};

// Stores of the test's own whose reducers record each command and keep the state, and a
// stateless channel whose values are recorded; with the desktop recorded too, in one log.
class IntentDispatchTest : public testing::Test {
protected:
    void SetUp() override { start({}, UIScene::flipImage); }

    // Builds both stores anew around the given state. SetUp() calls it with defaults, and a test
    // calls it again for another starting point, because the recording reducers never change the
    // state that a store was built with.
    void start(const StateParts& parts, UIScene scene)
    {
        log.clear();
        dataStore_ = std::make_unique<DataStore>(
            [this](const DataAction& action, const DataState& state) {
                log << "data: " + printedForm(action);
                return state;
            },
            dataState(parts));
        interfaceStore_ = std::make_unique<InterfaceStore>(
            [this](const InterfaceAction& action, const InterfaceState& state) {
                log << "interface: " + printedForm(action);
                return state;
            },
            interfaceStateShowing(scene));
        statelessSubscription_ = stateless_.subscribe([this](InterfaceStatelessAction value) {
            // Subscribing delivers the channel's current value at once, and the starting value
            // initial is not an effect to record.
            if (value == InterfaceStatelessAction::clearLoacationsSearchField) {
                log << "stateless: clearLoacationsSearchField";
            }
        });
        // The channel outlives a restart. If an earlier intent has left the clearing value in it,
        // subscribing again logs that value here, and it must not count for the next intent.
        log.clear();
    }

    // What the intent led to, after its analytics event, which must come first.
    Log perform(const UserAction& intent, FileLogger* logger = nullptr)
    {
        log.clear();
        FileLogger unstarted({});
        const FileLogger& used = logger ? *logger : unstarted;
        // The logs folder is handed over as a function, so it is asked for when the intent runs
        // and not when the fixture is set up. The update check goes to the program's own updater,
        // whose effects come back through the replaced notice and workspace handlers.
        User::perform(intent,
            { *dataStore_, *interfaceStore_, stateless_, [&used] { return used.logsFolderURL(); },
                [] { integration().updater().checkForUpdates(); } });
        // An ASSERT would not compile in a function that returns a value, so the failure is
        // reported here and the empty log is caught by hand before front() is called on it.
        EXPECT_FALSE(log.isEmpty());
        if (log.isEmpty()) {
            return {};
        }
        EXPECT_TRUE(log.front().startsWith("event: ")) << log.front().toStdString();
        return log.mid(1);
    }

    // Declared before everything that writes to it. Members are destroyed in reverse order, so the
    // stores and the recorder go first and the log last.
    Log log;
    DesktopRecorder desktop { log };

private:
    std::unique_ptr<DataStore> dataStore_;
    std::unique_ptr<InterfaceStore> interfaceStore_;
    ObservableVariable<InterfaceStatelessAction> stateless_ { InterfaceStatelessAction::initial };
    Disposable statelessSubscription_;
};

// The name serves the failure message alone; the intent and its expected log make up the case.
struct IntentCase {
    const char* name;
    UserAction intent;
    Log expected;
};

TEST_F(IntentDispatchTest, EachIntentSendsItsCommandsInOrder)
{
    // The objects are shared between the intents and the expected texts, so the table checks that
    // the command carries what the intent carried, whatever the printed form of the object is.
    const FolderItemRef folder = folderAt("/scans/1952");
    const GalleryItemRef front = galleryItem("front.tif");
    const ReadableMetadataRef metadata = metadataDescribing("Picnic");
    const auto place = std::make_shared<const Place>("Rome, Italy");
    const WebPages pages = WebPages::defaults();
    // The order inside an expected list matters. Activating a folder first deactivates the old
    // one, a found place clears the search field before it is used, and opening a web page sends
    // the interface command before the usage report. Absent texts become empty lists, while an
    // absent place is passed on as nil. Texts are split into lines: "Rome\nParis\n" gives two
    // places with no empty third, and the people text loses its one-letter line X and keeps Anna
    // Berg and Ole. Two cases expect nothing beyond the event, for lack of a backup folder or a
    // logs folder.
    const std::vector<IntentCase> cases = {
        { "grid slider", UserActions::Gallery { GallerUserActions::DidChangeGridSlider { 170 } },
            { "interface: gallery(action: Pelmora.GalleryInterfaceAction.changeGridItem(size: 170))" } },
        { "activate items", UserActions::Gallery { GallerUserActions::Activate { { { front } } } },
            { "data: selectGalleryItems(items: Set([" + printedForm(*front) + "]))" } },
        { "deactivate items", UserActions::Gallery { GallerUserActions::Deactivate { { { front } } } },
            { "data: deselectGalleryItems(items: Set([" + printedForm(*front) + "]))" } },
        { "show in file manager", UserActions::Gallery { GallerUserActions::ShowItemInFinder { front } },
            { "interface: app(action: Pelmora.AppAction.showInFinder(url: file:///scans/front.tif))" } },
        { "open in default app", UserActions::Gallery { GallerUserActions::OpenItemInDefaultApp { front } },
            { "interface: app(action: Pelmora.AppAction.openUrl(url: file:///scans/front.tif))" } },
        { "open preview", UserActions::Gallery { GallerUserActions::OpenPreview {} },
            { "interface: app(action: Pelmora.AppAction.openPreview)" } },
        { "activate folder", UserActions::Folder { FolderUserActions::Activate { folder } },
            { "data: deactivateFolder", "data: activateFolder(item: " + printedForm(*folder) + ")" } },
        { "delete root", UserActions::Folder { FolderUserActions::DeleteRoot { folder } },
            { "data: deleteRootFolder(item: " + printedForm(*folder) + ")" } },
        { "append root", UserActions::Folder { FolderUserActions::AppendRoot { QUrl::fromLocalFile("/scans/new") } },
            { "data: appendRootFolder(usingUrl: file:///scans/new)" } },
        { "fold all", UserActions::Folder { FolderUserActions::FoldAll {} }, { "data: deactivateFolder" } },
        { "update metadata", UserActions::Inspector { InspectorUserActions::Update { metadata } },
            { "data: updateMetadata(metadata: " + printedForm(*metadata) + ")" } },
        { "reload inspector", UserActions::Inspector { InspectorUserActions::Reload {} },
            { "data: loadActiveGalleryItemMetadata" } },
        { "save", UserActions::Inspector { InspectorUserActions::Save {} }, { "data: saveFlipPhotosWithMetadata" } },
        { "refused edit", UserActions::Inspector { InspectorUserActions::Error {} }, { "beep" } },
        { "places text", UserActions::Places { PlacesUserActions::UpdatePlaces { QString("Rome\nParis\n") } },
            { "data: updatePlaces(places: [" + printedForm(Place("Rome")) + ", " + printedForm(Place("Paris"))
                + "])" } },
        { "no places text", UserActions::Places { PlacesUserActions::UpdatePlaces { std::nullopt } },
            { "data: updatePlaces(places: [])" } },
        { "location search", UserActions::Places { PlacesUserActions::DidEnterLocationSearch { "Via \"Roma\"" } },
            { "data: initiateLocationSearch(address: \"Via \\\"Roma\\\"\")" } },
        { "stored place", UserActions::Places { PlacesUserActions::DidActivateUserPlace { place } },
            { "data: appendUserPlaceToMetadata(place: Optional(" + printedForm(*place) + "))" } },
        { "no stored place", UserActions::Places { PlacesUserActions::DidActivateUserPlace { std::nullopt } },
            { "data: appendUserPlaceToMetadata(place: nil)" } },
        { "reload places", UserActions::Places { PlacesUserActions::Reload {} }, { "data: reloadPlaces" } },
        { "save places", UserActions::Places { PlacesUserActions::Save {} }, { "data: savePlaces" } },
        { "found place to places", UserActions::Places { PlacesUserActions::DidApplyActivePlaceToPlaces {} },
            { "stateless: clearLoacationsSearchField", "data: appendActivePlaceToPlaces" } },
        { "found place to metadata", UserActions::Places { PlacesUserActions::DidApplyActivePlaceToMetadata {} },
            { "stateless: clearLoacationsSearchField", "data: appendActivePlaceToMetadata" } },
        { "people text", UserActions::People { PeopleUserActions::UpdatePeople { QString("Anna Berg\nX\nOle\n") } },
            { "data: updatePeople(people: [\"Anna Berg\", \"Ole\"])" } },
        { "no people text", UserActions::People { PeopleUserActions::UpdatePeople { std::nullopt } },
            { "data: updatePeople(people: [])" } },
        { "GEDCOM text", UserActions::People { PeopleUserActions::UpdateGedcomPeople { QString("Jon Snow\n") } },
            { "data: updatePeopleGedcom(people: [\"Jon Snow\"])" } },
        { "relationships text",
            UserActions::People { PeopleUserActions::UpdateRelationships { QString("aunt\nuncle") } },
            { "data: updateRelationships(relationships: [\"aunt\", \"uncle\"])" } },
        { "contacts lookup", UserActions::People { PeopleUserActions::MakeContactsLookup { true } },
            { "data: handleContactsLookupState(enabled: true)" } },
        { "reload people", UserActions::People { PeopleUserActions::ReloadPeople {} }, { "data: reloadPeople" } },
        { "save people", UserActions::People { PeopleUserActions::SavePeople {} }, { "data: savePeople" } },
        { "save GEDCOM", UserActions::People { PeopleUserActions::SaveGedcomPeople {} }, { "data: saveGedcomPeople" } },
        { "reload relationships", UserActions::People { PeopleUserActions::ReloadRelationships {} },
            { "data: reloadRelationships" } },
        { "save relationships", UserActions::People { PeopleUserActions::SaveRelationships {} },
            { "data: saveRelationships" } },
        { "parse description", UserActions::Tagging { TaggingUserActions::ParseDescription { "Anna in Rome" } },
            { "data: initiateImageDescriptionParsing(text: \"Anna in Rome\")" } },
        { "reuse values",
            UserActions::Tagging { TaggingUserActions::SelectReusedDataForDescription { 0, std::nullopt, 2 } },
            { "data: selectReusedDataForDescription(names: Optional(0), date: nil, place: Optional(2))" } },
        { "apply description", UserActions::Tagging { TaggingUserActions::ApplyDescription {} },
            { "data: applyImageDescription" } },
        { "make copy", UserActions::Settings { SettingsUserActions::UpdateMakeCopy { true } },
            { "data: updateMakeCopy(should: true)" } },
        { "rename by date", UserActions::Settings { SettingsUserActions::UpdateRenameUsingDateFormat { false } },
            { "data: updateRenameUsingDateFormat(should: false)" } },
        { "save location",
            UserActions::Settings { SettingsUserActions::UpdateSaveImageLocation { SaveLocation::documents } },
            { "data: updateSaveImageLocation(location: Pelmora.SaveLocation)" } },
        { "finish editing", UserActions::Settings { SettingsUserActions::FinishEditing {} },
            { "interface: updateScreen(forScene: Pelmora.UIScene.flipImage)" } },
        { "no backup folder to show", UserActions::Settings { SettingsUserActions::ShowBackupsFolderInFinder {} }, {} },
        { "close preview", UserActions::Preview { PreviewUserActions::Close {} },
            { "interface: app(action: Pelmora.AppAction.closePreview)" } },
        { "front photo",
            UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { QUrl("file:///s/a b.tif") } },
            { "data: selectPrimaryPhoto(photo: Optional(file:///s/a%20b.tif))" } },
        { "front cleared", UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { std::nullopt } },
            { "data: selectPrimaryPhoto(photo: nil)" } },
        { "back photo", UserActions::FlipPhotos { FlipPhotosActions::SelectSecondaryPhoto { QUrl("file:///s/b.tif") } },
            { "data: selectSecondaryPhoto(photo: Optional(file:///s/b.tif))" } },
        { "deselect photos", UserActions::FlipPhotos { FlipPhotosActions::DeselectPhotos {} },
            { "data: clearFlipPhotos" } },
        { "user manual", UserActions::OpenUserManual {},
            { "interface: app(action: Pelmora.AppAction.openUrl(url: " + pages.userManual.toString() + "))",
                "usage: OpenUserManual" } },
        { "tutorials", UserActions::OpenTutorial {},
            { "interface: app(action: Pelmora.AppAction.openUrl(url: " + pages.tutorials.toString() + "))",
                "usage: OpenTutorial" } },
        { "feedback dialog", UserActions::ShowFeedbackDialog {}, { "usage: PelmoraFeedback" } },
        { "update check", UserActions::CheckForUpdates {}, { "notice", "usage: UpdateChecker" } },
        { "support and feedback", UserActions::OpenProductSupportAndFeedback {},
            { "interface: app(action: Pelmora.AppAction.openUrl(url: " + pages.feedback.toString() + "))",
                "usage: PelmoraSupport" } },
        { "what's new", UserActions::OpenWhatsNew {},
            { "interface: app(action: Pelmora.AppAction.openUrl(url: " + pages.whatsNew.toString() + "))",
                "usage: PelmoraWhatsNew" } },
        { "no logs folder", UserActions::OpenLogsFolder {}, {} },
    };
    // One fixture serves the whole table. This works because no command changes the state, so each
    // intent meets the same flipImage scene and empty selection whatever ran before it.
    for (const IntentCase& c : cases) {
        EXPECT_EQ(perform(c.intent), c.expected) << c.name;
    }
}

// The pages are sections of the manual that comes with the program: local files beside it, each
// forwarding to an anchor that the manual holds. No releases page is configured.
TEST_F(IntentDispatchTest, WebPagesAreSectionsOfTheLocalManual)
{
    const WebPages pages = WebPages::defaults();
    ASSERT_TRUE(pages.userManual.isLocalFile()) << pages.userManual.toString().toStdString();
    QFile manual(pages.userManual.toLocalFile());
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly)) << manual.fileName().toStdString();
    const QString html = QString::fromUtf8(manual.readAll());

    // The releases page is left out, as it is expected to be empty and is checked at the end.
    const QList<QUrl> sections { pages.tutorials, pages.feedback, pages.whatsNew, pages.productSupport };
    for (const QUrl& section : sections) {
        SCOPED_TRACE(section.toString().toStdString());
        // Local files' addresses carry no fragment: the desktop's openers refuse or drop it.
        ASSERT_TRUE(section.isLocalFile());
        EXPECT_FALSE(section.hasFragment());
        // The forwarding address is relative, so a page reaches the manual only from the same
        // folder.
        EXPECT_EQ(QFileInfo(section.toLocalFile()).dir(), QFileInfo(manual.fileName()).dir());
        // Counting each address within its own list shows that no two sections share a page.
        EXPECT_EQ(sections.count(section), 1);
        QFile page(section.toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        // Captures the anchor behind the # of the page's refresh line. For a page forwarding to
        // index.html#news the capture would be news, and the manual would have to contain
        // id="news".
        const QRegularExpression forward(
            QStringLiteral("http-equiv=\"refresh\" content=\"0; url=index.html#([\\w-]+)\""));
        const QRegularExpressionMatch match = forward.match(QString::fromUtf8(page.readAll()));
        ASSERT_TRUE(match.hasMatch());
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(match.captured(1))))
            << match.captured(1).toStdString();
    }
    EXPECT_TRUE(pages.releases.isEmpty());
}

// Without a releases page the check tells the user, in the window, where updates come from; a
// configured web address is opened instead; an address that is no web address is ignored.
TEST_F(IntentDispatchTest, TheUpdateCheckOpensTheReleasesPageOnlyWhenOneIsConfigured)
{
    struct UpdateCase {
        const char* name;
        const char* releases;
        Log expected;
    };
    // A null address stands for an unset variable. The file address behaves exactly like a missing
    // one, with a notice and nothing opened, and the usage report follows in all three cases.
    const std::vector<UpdateCase> cases = {
        { "none configured", nullptr, { "notice", "usage: UpdateChecker" } },
        { "a web address", "https://downloads.example.org/pelmora/releases",
            { "open: https://downloads.example.org/pelmora/releases", "usage: UpdateChecker" } },
        { "a local program", "file:///usr/bin/xterm", { "notice", "usage: UpdateChecker" } },
    };
    for (const UpdateCase& c : cases) {
        // The recorder gathers notices over the whole test, so they are cleared to let each case
        // count its own.
        desktop.notices.clear();
        if (c.releases != nullptr) {
            qputenv("PELMORA_RELEASES_URL", c.releases);
        } else {
            qunsetenv("PELMORA_RELEASES_URL");
        }
        Log effects;
        // The notice is also printed, and capturing the output around the intent lets the test
        // look for it there. The effects are passed out through a variable because the capture
        // returns the text.
        const std::string output = capturedOutput([&] { effects = perform(UserActions::CheckForUpdates {}); });
        EXPECT_EQ(effects, c.expected) << c.name;
        if (c.expected.front() == "notice") {
            ASSERT_EQ(desktop.notices.size(), 1) << c.name;
            EXPECT_TRUE(desktop.notices.front().contains("package manager")) << c.name;
            // The notice is in the log too.
            EXPECT_NE(output.find("package manager"), std::string::npos) << c.name;
        }
    }
    // The variable belongs to the process, so the value of the last case must not remain for later
    // tests.
    qunsetenv("PELMORA_RELEASES_URL");
}

TEST_F(IntentDispatchTest, PeopleTextsAreParsedBetweenTwoLinesAndAbsentTextsPrintNothing)
{
    std::string output = capturedOutput(
        [&] { perform(UserActions::People { PeopleUserActions::UpdateRelationships { QString("aunt") } }); });
    // The spelling is that of the printed lines, and the search has to match it letter by letter.
    const auto start = output.find("Start parcing people string\n");
    ASSERT_NE(start, std::string::npos) << output;
    // The search begins at the start line, so an end line printed before it would not be accepted.
    EXPECT_NE(output.find("End parcing people string\n", start), std::string::npos) << output;

    output = capturedOutput([&] { perform(UserActions::People { PeopleUserActions::UpdatePeople { std::nullopt } }); });
    EXPECT_EQ(output.find("parcing"), std::string::npos) << output;
}

TEST_F(IntentDispatchTest, ToolbarClicksDependOnTheSceneShown)
{
    struct ToolbarCase {
        UIScene shown;
        ToolbarButton button;
        QString expected;
    };
    // A button shows its own scene, unless that scene is already shown: then it leads back to
    // flipImage. People clicked on the people scene therefore gives flipImage, while places
    // clicked there gives places. The sidebar button toggles the sidebar and asks for no scene.
    const std::vector<ToolbarCase> cases = {
        { UIScene::flipImage, ToolbarButton::people, "interface: updateScreen(forScene: Pelmora.UIScene.people)" },
        { UIScene::people, ToolbarButton::people, "interface: updateScreen(forScene: Pelmora.UIScene.flipImage)" },
        { UIScene::people, ToolbarButton::places, "interface: updateScreen(forScene: Pelmora.UIScene.places)" },
        { UIScene::settings, ToolbarButton::settings, "interface: updateScreen(forScene: Pelmora.UIScene.flipImage)" },
        { UIScene::places, ToolbarButton::sidebar, "interface: toggleSidebar" },
    };
    for (const ToolbarCase& c : cases) {
        // The recording reducer never switches the scene, so each case needs stores that already
        // show the one it starts from.
        start({}, c.shown);
        EXPECT_EQ(perform(UserActions::Toolbar { ToolbarUserActions::Clicked { c.button } }), Log { c.expected })
            << c.expected.toStdString();
    }
}

TEST_F(IntentDispatchTest, HideTaggedSendsTheOppositeOfTheCurrentFlag)
{
    // The command carries the wanted state and not a toggle: with tagged items hidden it says
    // active: false, and with them shown active: true.
    for (const bool hidden : { true, false }) {
        start({ .taggedHidden = hidden }, UIScene::flipImage);
        EXPECT_EQ(perform(UserActions::Gallery { GallerUserActions::DidClickHideTaggedButton {} }),
            Log { QString("data: hideTaggedItems(active: %1)").arg(hidden ? "false" : "true") });
    }
}

TEST_F(IntentDispatchTest, LastViewedItemReplacesASelectionOfAtMostOne)
{
    const GalleryItemRef viewed = galleryItem("viewed.tif");
    const GalleryItemRef other = galleryItem("other.tif");
    const UserAction intent = UserActions::Preview { PreviewUserActions::LastViewed { viewed } };
    const QString select = "data: selectGalleryItems(items: Set([" + printedForm(*viewed) + "]))";

    // The selection is cleared even when it is empty, so the command goes out with an empty set
    // before the viewed item is selected.
    start({}, UIScene::flipImage);
    EXPECT_EQ(perform(intent), (Log { "data: deselectGalleryItems(items: Set([]))", select }));

    start({ .selection = { other } }, UIScene::flipImage);
    EXPECT_EQ(
        perform(intent), (Log { "data: deselectGalleryItems(items: Set([" + printedForm(*other) + "]))", select }));

    // With two items selected the intent leaves the selection alone, so closing the preview does
    // not undo a choice of several pictures.
    start({ .selection = { other, galleryItem("third.tif") } }, UIScene::flipImage);
    EXPECT_EQ(perform(intent), Log {});
    // The event is reported all the same, which shows that the intent arrived and chose to send
    // nothing.
    EXPECT_EQ(desktop.events.back().action, "lastViewed");
}

TEST_F(IntentDispatchTest, NewImageTypesRelistTheActiveFolderWithoutDeactivatingIt)
{
    const UserAction intent = UserActions::Settings { SettingsUserActions::UpdateImageTypes { { ImageType::png } } };
    // Image types print as their type name without the case, so this text would be the same for
    // jpeg. It pins the command and the number of types, not which type was sent.
    const QString update = "data: updateImageTypes(types: [Pelmora.ImageType])";

    start({}, UIScene::flipImage);
    EXPECT_EQ(perform(intent), Log { update });

    const FolderItemRef folder = folderAt("/scans/1952");
    start({ .activeFolder = folder }, UIScene::flipImage);
    // The order matters: the folder is activated again after the new types are in place, so that
    // its listing can follow them. Activating a folder by hand sends deactivateFolder first, and
    // here that command must be absent.
    EXPECT_EQ(perform(intent), (Log { update, "data: activateFolder(item: " + printedForm(*folder) + ")" }));
}

TEST_F(IntentDispatchTest, ABackupFolderIsMadeBeforeItIsTakenAndNeverTakenWhenItCannotBe)
{
    QTemporaryDir temporary;
    // Neither Backups nor 2026 exists yet, so the whole chain of parent folders has to be made.
    const std::shared_ptr<BackupFolderItem> nested = backupFolderAt(temporary.filePath("Backups/2026/Prints"));
    EXPECT_EQ(perform(UserActions::Settings { SettingsUserActions::UpdateBackupFolder { nested } }),
        Log { "data: updateBackupFolder(" + printedForm(*nested) + ")" });
    EXPECT_TRUE(QFileInfo(temporary.filePath("Backups/2026/Prints")).isDir());

    EXPECT_EQ(perform(UserActions::Settings { SettingsUserActions::UpdateBackupFolder { nested } }),
        Log { "data: updateBackupFolder(" + printedForm(*nested) + ")" })
        << "an existing folder is taken as it is";

    // A plain file stands where a parent folder would be needed. Making a folder below it fails
    // for every user, which removing write permission would not ensure when the tests run as root.
    QFile blocker(temporary.filePath("occupied"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::shared_ptr<BackupFolderItem> impossible = backupFolderAt(temporary.filePath("occupied/Backups"));
    std::string output;
    // The capture takes the message printed about the failure, while the check inside it makes
    // sure that no command was sent.
    output = capturedOutput([&] {
        EXPECT_EQ(perform(UserActions::Settings { SettingsUserActions::UpdateBackupFolder { impossible } }), Log {});
    });
    EXPECT_NE(output.find("failed create a backup directory"), std::string::npos) << output;
    EXPECT_FALSE(QFileInfo::exists(temporary.filePath("occupied/Backups")));
}

TEST_F(IntentDispatchTest, TheBackupFolderIsShownWhenThereIsOne)
{
    QTemporaryDir temporary;
    const QString path = temporary.filePath("Backups");
    // The folder is made up front, so the test covers showing an existing folder and does not
    // depend on how a missing one is handled.
    ASSERT_TRUE(QDir().mkpath(path));
    start({ .backupFolder = backupFolderAt(path) }, UIScene::flipImage);
    EXPECT_EQ(perform(UserActions::Settings { SettingsUserActions::ShowBackupsFolderInFinder {} }),
        Log { "reveal: " + QUrl::fromLocalFile(path).toString() });
}

TEST_F(IntentDispatchTest, TheLogsFolderIsShownOnceTheLoggerHasOne)
{
    QTemporaryDir temporary;
    // The logger is given this descriptor on /dev/null as its output instead of one the test
    // itself prints to. O_CLOEXEC keeps it from being passed on to a program started in the
    // meantime.
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(output, 0);
    FileLogger::Options options;
    options.logsFolder = temporary.filePath("Logs");
    options.outputDescriptors = { output };
    FileLogger logger(options);
    EXPECT_EQ(perform(UserActions::OpenLogsFolder {}, &logger), Log {}) << "not started: no folder yet";

    // The same logger object is used before and after this call. The folder is looked up anew with
    // every intent, so the second one finds it without the fixture being set up again.
    logger.startLogging();
    EXPECT_EQ(perform(UserActions::OpenLogsFolder {}, &logger),
        Log { "reveal: " + QUrl::fromLocalFile(temporary.filePath("Logs")).toString() });
    ::close(output);
}

TEST_F(IntentDispatchTest, WebPagesComeFromTheEnvironmentWhenItHoldsAWebAddress)
{
    struct PageCase {
        const char* value;
        QString opened;
    };
    const std::vector<PageCase> cases = {
        { "https://docs.example.net/pelmora/manual?lang=de", "https://docs.example.net/pelmora/manual?lang=de" },
        { "http://intranet.example/manual", "http://intranet.example/manual" },
        { "file:///usr/bin/xterm", WebPages::defaults().userManual.toString() },
        { "javascript:alert(1)", WebPages::defaults().userManual.toString() },
        { "/home/user/manual.html", WebPages::defaults().userManual.toString() },
        { "https://", WebPages::defaults().userManual.toString() },
    };
    for (const PageCase& c : cases) {
        qputenv("PELMORA_USER_MANUAL_URL", c.value);
        EXPECT_EQ(perform(UserActions::OpenUserManual {}),
            (Log {
                "interface: app(action: Pelmora.AppAction.openUrl(url: " + c.opened + "))", "usage: OpenUserManual" }))
            << c.value;
    }
    // Removed so that later tests find the local manual again.
    qunsetenv("PELMORA_USER_MANUAL_URL");
}

// Every intent is reported once, before anything else, by its case names, flags, numbers and
// whether an optional is there: no carried name, address, description or path reaches the
// analytics client.
TEST_F(IntentDispatchTest, EveryIntentIsReportedByItsCaseNamesFirst)
{
    QTemporaryDir temporary;
    // The name Anna Berg runs through the carried paths, texts and files as a marker. If it turns
    // up in an event, carried content has leaked into it.
    const FolderItemRef folder = folderAt("/private/Anna Berg");
    const GalleryItemRef item = galleryItem("Anna Berg.tif");
    // Placed in a temporary folder because the intent to set a backup folder really makes it on
    // disk, whereas the other paths here are merely printed.
    const auto backup = backupFolderAt(temporary.filePath("Anna Berg backups"));
    struct EventCase {
        UserAction intent;
        AnalyticsEvent expected;
    };
    // The four fields are category, action, label and a value that is 0 throughout. Numbers and
    // flags may appear, as in "value: 150" and "enabled: true". An optional shows just that it is
    // there, and of the three reused values the first alone is named. A save location is reduced
    // to its type name, so the label does not say which one was chosen. Intents without a group,
    // such as OpenLogsFolder, leave action and label empty.
    const std::vector<EventCase> cases = {
        { UserActions::Toolbar { ToolbarUserActions::Clicked { ToolbarButton::people } },
            { "toolbar", "clicked", "people", 0 } },
        { UserActions::Gallery { GallerUserActions::Activate { { { item } } } }, { "gallery", "activate", "", 0 } },
        { UserActions::Gallery { GallerUserActions::DidChangeGridSlider { 150 } },
            { "gallery", "didChangeGridSlider", "value: 150", 0 } },
        { UserActions::Gallery { GallerUserActions::ShowItemInFinder { item } },
            { "gallery", "showItemInFinder", "", 0 } },
        { UserActions::Gallery { GallerUserActions::DidClickHideTaggedButton {} },
            { "gallery", "didClickHideTaggedButton", "", 0 } },
        { UserActions::Folder { FolderUserActions::Activate { folder } }, { "folder", "activate", "", 0 } },
        { UserActions::Folder { FolderUserActions::AppendRoot { QUrl::fromLocalFile("/private/Anna Berg") } },
            { "folder", "appendRoot", "", 0 } },
        { UserActions::Inspector { InspectorUserActions::Update { metadataDescribing("Anna Berg") } },
            { "inspector", "update", "", 0 } },
        { UserActions::Inspector { InspectorUserActions::Save {} }, { "inspector", "save", "", 0 } },
        { UserActions::Places { PlacesUserActions::UpdatePlaces { QString("Anna Berg Street") } },
            { "places", "updatePlaces", "placesText: Optional", 0 } },
        { UserActions::Places { PlacesUserActions::DidEnterLocationSearch { "Anna Berg Street 1.5" } },
            { "places", "didEnterLocationSearch", "", 0 } },
        { UserActions::People { PeopleUserActions::UpdatePeople { QString("Anna Berg") } },
            { "people", "updatePeople", "peopleText: Optional", 0 } },
        { UserActions::People { PeopleUserActions::MakeContactsLookup { true } },
            { "people", "makeContactsLookup", "enabled: true", 0 } },
        { UserActions::Tagging { TaggingUserActions::ParseDescription { "Anna Berg in Rome" } },
            { "tagging", "parseDescription", "", 0 } },
        { UserActions::Tagging { TaggingUserActions::SelectReusedDataForDescription { 1, 2, 3 } },
            { "tagging", "selectReusedDataForDescription", "names: Optional", 0 } },
        { UserActions::Settings { SettingsUserActions::UpdateSaveImageLocation { SaveLocation::desktop } },
            { "settings", "updateSaveImageLocation", "SaveLocation", 0 } },
        { UserActions::Settings { SettingsUserActions::UpdateBackupFolder { backup } },
            { "settings", "updateBackupFolder", "", 0 } },
        { UserActions::Preview { PreviewUserActions::LastViewed { item } }, { "preview", "lastViewed", "", 0 } },
        { UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { QUrl::fromLocalFile("/a/Anna.tif") } },
            { "flipPhotos", "selectPrimaryPhoto", "photo: Optional", 0 } },
        { UserActions::FlipPhotos { FlipPhotosActions::DeselectPhotos {} }, { "flipPhotos", "deselectPhotos", "", 0 } },
        { UserActions::OpenWhatsNew {}, { "openWhatsNew", "", "", 0 } },
        { UserActions::ShowFeedbackDialog {}, { "showFeedbackDialog", "", "", 0 } },
        { UserActions::OpenLogsFolder {}, { "openLogsFolder", "", "", 0 } },
    };
    for (const EventCase& c : cases) {
        desktop.events.clear();
        perform(c.intent);
        // Clearing the list before each intent makes this a check that it was reported exactly
        // once, and stops the test before front() is called on an empty list.
        ASSERT_EQ(desktop.events.size(), 1u) << printedForm(c.intent).toStdString();
        EXPECT_EQ(desktop.events.front(), c.expected) << printedForm(c.intent).toStdString();
        const AnalyticsEvent& event = desktop.events.front();
        // Repeats the check independently of the expected values, so a marker written into the
        // table by mistake would still be noticed.
        for (const QString& part : { event.category, event.action, event.label }) {
            EXPECT_FALSE(part.contains("Anna") || part.contains("private") || part.contains("Rome"))
                << part.toStdString();
        }
    }
}

// Writes a small JPEG of one colour. ASSERT works here because the function returns nothing, but a
// failure leaves this function alone and the calling test goes on.
void writeScan(const QString& path, Qt::GlobalColor colour)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "JPEG"));
}

// The flip-photo road through the program's own stores: which commands reach the data store,
// in order, and that the interface store gets none.
TEST(IntentDispatchToTheProgramStores, FlipPhotoIntentsReachTheDataStoreInOrder)
{
    QTemporaryDir scans;
    const QUrl front = QUrl::fromLocalFile(scans.filePath("front.jpg"));
    const QUrl back = QUrl::fromLocalFile(scans.filePath("back.jpg"));
    // The program's reducers replace the recording ones here, so the two photos exist as real
    // files in a folder that is removed with the test. Two colours give them different contents.
    writeScan(front.toLocalFile(), Qt::darkGreen);
    writeScan(back.toLocalFile(), Qt::darkBlue);
    const ReadableMetadataRef metadata = metadataDescribing("Picnic at the lake");

    Log dataCommands;
    Log interfaceCommands;
    // Watchers see a command before it is reduced, so the lists hold the order of dispatch. Both
    // handles are declared after the lists they write to and are therefore destroyed before them.
    const Disposable watchingData
        = dataStore().watchActions([&](const DataAction& action) { dataCommands << printedForm(action); });
    const Disposable watchingInterface = interfaceStore().watchActions(
        [&](const InterfaceAction& action) { interfaceCommands << printedForm(action); });

    // The order is that of a user at work: front, back, description, save. The stores are shared
    // by the whole process, so what these intents change stays there for tests that run later.
    performIntent(UserActions::FlipPhotos { FlipPhotosActions::SelectPrimaryPhoto { front } });
    performIntent(UserActions::FlipPhotos { FlipPhotosActions::SelectSecondaryPhoto { back } });
    performIntent(UserActions::Inspector { InspectorUserActions::Update { metadata } });
    performIntent(UserActions::Inspector { InspectorUserActions::Save {} });

    // The whole list is compared, so an extra command sent up to this point fails the test as
    // surely as a missing one.
    EXPECT_EQ(dataCommands,
        (Log {
            "selectPrimaryPhoto(photo: Optional(" + front.toString() + "))",
            "selectSecondaryPhoto(photo: Optional(" + back.toString() + "))",
            "updateMetadata(metadata: " + printedForm(*metadata) + ")",
            "saveFlipPhotosWithMetadata",
        }));
    EXPECT_EQ(interfaceCommands, Log {});
}

}
