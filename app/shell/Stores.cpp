/*
 * Connects the stores to the program's real services and hands out the single instance of each. An
 * intent enters through performIntent, which gathers the stores, the updater and the log folder as
 * targets; the reducers then reach the outside through the service tables built here. The data
 * store's work comes back to it through its effect context, and several answers are posted to the
 * main queue first. Instances are created on first use, so the first call to an accessor may also
 * create what it depends on.
 */
#include "shell/Stores.h"

#include "AppLogic/Actions/Event.h"
#include "AppLogic/Data/Storyboard.h"
#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Services/ContactsLookup.h"
#include "AppLogic/Services/FolderFiles.h"
#include "AppLogic/Services/ListFiles.h"
#include "AppLogic/Services/RootFolders.h"
#include "AppLogic/Services/SettingsPersistence.h"
#include "AppLogic/Services/TagReads.h"
#include "Model/GalleryItem.h"
#include "base/Analytics.h"
#include "base/MainQueue.h"
#include "base/NamedSound.h"
#include "base/PreviewPanel.h"
#include "base/Workspace.h"
#include "config/Settings.h"
#include "eventtext/VXEventParser.h"
#include "geocoder/VXGeocoder.h"
#include "metadata/TestExif.h"
#include "shell/FileLogger.h"
#include "shell/Integration.h"

#include <QGuiApplication>
#include <QScreen>

// Generates the members of this store here, including those that nothing below calls.
template class Store<InterfaceState, InterfaceAction>;

namespace {

// The description parser: each parse makes a parser that replaces the one made before. A parser
// replaced while it parses keeps itself alive until its completion has run.
DescriptionParserService programDescriptionParser()
{
    // The outer pointer is shared by the copies of the function below, so a parse through one copy
    // replaces the parser made through another.
    auto slot = std::make_shared<std::shared_ptr<VXEventParser>>();
    return { Settings::program().textRecognitionConfig,
        [slot](const std::shared_ptr<VXTextRecognitionConfig>& configuration,
            const std::shared_ptr<const VXPeopleEntitled>& entitled, const QString& text,
            DescriptionParserService::Completion completion) {
            *slot = VXEventParser::parserUsingConfiguration(configuration, entitled);
            // Without a parser the answer is false and the completion is never called.
            if (!*slot) {
                return false;
            }
            (*slot)->parseText(text,
                [completion = std::move(completion)](
                    std::shared_ptr<const VXParserResult> result, std::shared_ptr<const void>) { completion(result); });
            return true;
        } };
}

// The data store with what it needs set up before its first state is read; its follow-ups come
// back to it.
struct ProgramDataStore {
    // Members are initialized in the order they are declared, and each needs the one before: the
    // services take the list files, and the store is made from the context. Reordering the
    // declarations would break this.
    ProgramDataStore()
        : listFiles(std::make_shared<ListFiles>())
        , context(programDataServices(listFiles))
        , store(makeStore(context))
    {
        // The context was needed to make the store, so it can learn of the store only now.
        context.attach(store);
    }

    static DataStore makeStore(DataEffectContext& context)
    {
        GalleryItem::setThumbnailDimension(Settings::gallery().thumbnailDimension);
        DataStore::Reducer reducer = makeDataReducer(context);
        DataState state = initialDataState(context.services(), [](const QStringList& names) {
            // This callback must not run before the constructor has finished: dataStore() would
            // re-enter the initialization of the static that is still being made.
            DataStore& store = dataStore();
            // Names are passed on only while contactsLookup is 0; once it has another value, this
            // first delivery is dropped.
            if (store.state().requests().contactsLookup == 0) {
                store.dispatch(DataActions::UpdateContacts { names });
            }
        });
        return DataStore(std::move(reducer), std::move(state));
    }

    std::shared_ptr<ListFiles> listFiles;
    DataEffectContext context;
    DataStore store;
};

// The question set by `useContactsAccessQuestion`.
ContactStore::AccessQuestion& programContactsQuestion()
{
    static ContactStore::AccessQuestion question;
    return question;
}

// The stores live for the whole run and are never destroyed: objects that outlive them at exit
// (gallery items, windows) still reach them.
ProgramDataStore& programDataStore()
{
    static auto* const program = new ProgramDataStore();
    return *program;
}

}

void useContactsAccessQuestion(ContactStore::AccessQuestion question)
{
    programContactsQuestion() = std::move(question);
}

ContactsLookup programContactsLookup()
{
    // The question is fetched when the inner function runs, not when the lookup is built, so one
    // set after the data store was made still counts.
    return ContactsLookup([] { return ContactsLookup::storedAddressBooks(programContactsQuestion()); });
}

DataServices programDataServices(std::shared_ptr<ListFiles> listFiles)
{
    const PlacesSettings& places = Settings::places();
    const PeopleSettings& people = Settings::people();
    // Designated initializers must keep the order in which the fields are declared.
    return {
        .trackAction = [](const DataAction& action) { Event::trackAction(action); },
        .mainQueue = [](std::function<void()> block) { MainQueue::async(std::move(block)); },
        .geocode =
            [](const QString& address, std::function<void(std::vector<VXTarnvelRef>)> answer) {
                // Only the records are passed on; the receiver is not told of a geocoder error.
                VXGeocoder::shared().geocodeAddress(address, VXGeocoder::webService,
                    [answer = std::move(answer)](std::vector<VXTarnvelRef> records, std::optional<VXGeocoderError>) {
                        answer(std::move(records));
                    });
            },
        .readTags = &readImageMetadata,
        .writeTags = tagServiceWriter(),
        .prepareTagWriter = [] { TestExif::shared().prepareWriter(); },
        .listFiles = { { places.fileName, people.peopleFileName, people.relationshipsFileName, people.gedcomFileName },
            &ListFiles::loadTextList, &ListFiles::loadPlaces,
            [listFiles](const QString& text, const QString& fileName, ListFormat format) {
                // The captured pointer keeps the list files alive as long as the services. For the
                // program's data store it is the same object that programListFiles returns, which
                // is how lines released there reach the next save.
                return listFiles->saveTextFile(text, fileName, format);
            } },
        .settingsRecord = { &SettingsPersistence::loadSettingsData, &SettingsPersistence::persistSettingsData,
            &SettingsPersistence::loadContactsAuthorization, &SettingsPersistence::storeContactsAuthorization },
        .rootFolders
        = { &RootFolders::loadRootFolders, &RootFolders::storeRootFolder, &RootFolders::deleteStoredRootFolder },
        .folderFiles = { &FolderFiles::scanGalleryItems, &FolderFiles::folderKey, &FolderFiles::makeFolderItem,
            &FolderFiles::isVisibleFolder },
        .lookUpContacts =
            [contacts = programContactsLookup()](std::function<void(const QStringList&)> deliver) {
                contacts.lookUpNames(
                    [](std::function<void()> block) { MainQueue::async(std::move(block)); }, std::move(deliver));
            },
        .descriptionParser = programDescriptionParser(),
        .playSound = [](const QString& name) { NamedSound::play(name); },
        .trackUsageEvent = [](const QString& name) { UsageReporter::trackEvent(name); },
    };
}

namespace {

const QString mainStoryboard = QStringLiteral("Main");

// The storyboard item of "Main" as the kind asked for; none when it is missing or of another kind.
template <class Controller>
std::shared_ptr<Controller> storyboardController(const QString& identifier)
{
    const std::optional<Storyboard::Item> item = Storyboard::instantiate(mainStoryboard, identifier);
    if (!item) {
        return nullptr;
    }
    // get_if gives null when the item holds another kind, so a wrong identifier ends as a null
    // pointer and not as an exception.
    const auto* controller = std::get_if<std::shared_ptr<Controller>>(&*item);
    return controller != nullptr ? *controller : nullptr;
}

QScreen* mainScreen()
{
    // A program run with a plain QCoreApplication has no screens, and the splash maker then
    // returns null.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return QGuiApplication::primaryScreen();
}

}

WindowPresenter::Makers programWindowMakers()
{
    return {
        .splash = []() -> std::shared_ptr<WindowController> {
            QScreen* screen = mainScreen();
            const Storyboard::SplashWindowMaker& makeSplashWindow = Storyboard::splashWindowMaker();
            // Both conditions are checked before the content is instantiated, so no view
            // controller is made for a window that cannot be shown.
            if (screen == nullptr || !makeSplashWindow) {
                return nullptr;
            }
            std::shared_ptr<ViewController> content
                = storyboardController<ViewController>(QStringLiteral("SplashScreenViewController"));
            if (!content) {
                return nullptr;
            }
            return makeSplashWindow(std::move(content), screen, Settings::splashScreen().size);
        },
        .main = [] { return storyboardController<WindowController>(QStringLiteral("MainWindowController")); },
    };
}

WindowPresenter& windowPresenter()
{
    // Never deleted, because the interface services keep a reference to it.
    static auto* const presenter = new WindowPresenter(programWindowMakers());
    return *presenter;
}

InterfaceServices programInterfaceServices(WindowPresenter& presenter)
{
    return {
        .trackAction = [](const InterfaceAction& action) { Event::trackAction(action); },
        .switchWindow
        = [&presenter](const InterfaceEffects::SwitchWindow& change) { return presenter.switchWindow(change); },
        .revealInFileManager = [](const QUrl& url) { Workspace::revealInFileManager(url); },
        .openUrl = [](const QUrl& url) { Workspace::open(url); },
        .openPreview =
            [] {
                if (PreviewPanel* panel = PreviewPanel::shared()) {
                    panel->makeKeyAndOrderFront();
                    panel->reloadData();
                }
            },
        .closePreview =
            [] {
                // Closing looks for a panel through existing() and leaves a missing or hidden one
                // alone.
                PreviewPanel* panel = PreviewPanel::existing();
                if (panel != nullptr && panel->isVisible()) {
                    panel->orderOut();
                    panel->close();
                }
            },
    };
}

DataStore& dataStore()
{
    return programDataStore().store;
}

ListFiles& programListFiles()
{
    // The list files belong to the data store's bundle, so calling this first creates the whole
    // data store.
    return *programDataStore().listFiles;
}

StatelessActions& statelessActions()
{
    static auto* const variable = new StatelessActions(InterfaceStatelessAction::initial);
    return *variable;
}

InterfaceStore& interfaceStore()
{
    // The default argument of programInterfaceServices creates the window presenter before the
    // store.
    static InterfaceStore* store
        = new InterfaceStore(makeInterfaceReducer(programInterfaceServices()), initialInterfaceState());
    return *store;
}

IntentTargets programIntentTargets(FileLogger& fileLogger)
{
    DataStore& data = dataStore();
    // Called only so that the registry exists before the interface store is made; this does not
    // start the services.
    integration();
    InterfaceStore& interface = interfaceStore();
    // The log folder is asked for when an intent needs it, so a folder set later is seen. The
    // logger is held by reference and must outlive the targets.
    return { data, interface, statelessActions(), [&fileLogger] { return fileLogger.logsFolderURL(); },
        [] { integration().updater().checkForUpdates(); } };
}

void performIntent(const UserAction& intent)
{
    // The targets are gathered anew for each intent, but they refer to the same lasting stores.
    User::perform(intent, programIntentTargets(FileLogger::sharedFileLogger()));
}

bool isSupportedImageFile(const QUrl& url)
{
    // The extensions come from the state at the time of the call, so a settings change applies to
    // the next check.
    return FolderFiles::isSupportedImageFile(url, dataStore().state().settings()->imageFile()->availableExtensions());
}
