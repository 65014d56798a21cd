#include "shell/Stores.h"

#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Reducers/FolderGalleryCases.h"
#include "AppLogic/Reducers/FollowUps.h"
#include "Model/GalleryItem.h"
#include "shell/FileLogger.h"
#include "shell/Integration.h"
#include "shell/config/Settings.h"

template class Store<InterfaceState, InterfaceAction>;

namespace {

// The data store with what it needs set up before its first state is read; its follow-ups come
// back to it.
struct ProgramDataStore {
    ProgramDataStore()
        : store(makeStore())
    {
        ReducerCases::setProgramStore(store);
    }

    static DataStore makeStore()
    {
        GalleryItem::setThumbnailDimension(Settings::gallery().thumbnailDimension);
        DataStore::Reducer reducer = dataReducer();
        DataState state = initialDataState(
            [](const QStringList& names) { dataStore().dispatch(DataActions::UpdateContacts { names }); });
        return DataStore(std::move(reducer), std::move(state));
    }

    DataStore store;
};

}

// The stores live for the whole run and are never destroyed: objects that outlive them at exit
// (gallery items, windows) still reach them.
DataStore& dataStore()
{
    static auto* const program = new ProgramDataStore();
    return program->store;
}

StatelessActions& statelessActions()
{
    static auto* const variable = new StatelessActions(InterfaceStatelessAction::initial);
    return *variable;
}

InterfaceStore& interfaceStore()
{
    static InterfaceStore* store = new InterfaceStore(interfaceReducer, initialInterfaceState());
    return *store;
}

IntentTargets programIntentTargets(FileLogger& fileLogger)
{
    DataStore& data = dataStore();
    integration();
    InterfaceStore& interface = interfaceStore();
    return { data, interface, statelessActions(), [&fileLogger] { return fileLogger.logsFolderURL(); },
        [] { integration().updater().checkForUpdates(); } };
}

void performIntent(const UserAction& intent)
{
    User::perform(intent, programIntentTargets(FileLogger::sharedFileLogger()));
}

bool isSupportedImageFile(const QUrl& url)
{
    return isSupportedImageFile(url, dataStore().state().settings()->imageFile()->availableExtensions());
}
