/*
 * Builds the single data store on first use: the reducer is made, the first state is read from the
 * stored lists and settings, and both move into the store. Contact names take a later path, as the
 * lookup started while the people are loaded hands them to a callback that dispatches them to the
 * store. Until then the people part holds an empty contacts list.
 */
#include "AppLogic/Data/DataStore.h"

#include "AppLogic/Reducers/ContactsLookup.h"
#include "AppLogic/Reducers/DataReducer.h"
#include "AppLogic/Reducers/ListFiles.h"
#include "AppLogic/Reducers/SettingsPersistence.h"
#include "shell/Settings.h"

template class Store<DataState, DataAction>;

DataStore& dataStore()
{
    // Never destroyed: what it holds (gallery items with their thumbnails) must outlive every
    // other object torn down at exit.
    static DataStore* store = [] {
        DataStore::Reducer reducer = dataReducer();
        DataState state = initialDataState([](const QStringList& names) {
            // This calls dataStore() again, so it must run only after the initialiser below has
            // returned; a call from inside it would re-enter the initialisation of the static.
            dataStore().dispatch(DataActions::UpdateContacts { names });
        });
        return new DataStore(std::move(reducer), std::move(state));
    }();
    return *store;
}

DataState initialDataState(const ContactsDelivery& deliverContacts)
{
    FoldersDataRef folders = FoldersData::loadRootFolders();
    auto gallery = std::make_shared<const GalleryData>(GalleryItemSet {});
    // Hiding starts on, but with no tagged items the state still shows the gallery's own list.
    auto globalImages = std::make_shared<const GlobalImagesData>(true, GalleryItemSet {});
    ActiveDataRef active = ActiveData::empty();
    PlacesDataRef places = loadPlacesData(Settings::places().fileName);
    PeopleDataRef people = loadPeopleData(deliverContacts);
    SettingsDataRef settings = SettingsPersistence::loadSettingsData();
    return DataState(std::move(folders), std::move(gallery), std::move(globalImages), std::move(active),
        std::move(places), std::move(people), std::move(settings));
}

PlacesDataRef loadPlacesData(const QString& fileName)
{
    return std::make_shared<const PlacesData>(ListFiles::loadPlaces(fileName));
}

PeopleDataRef loadPeopleData(const ContactsDelivery& deliverContacts)
{
    PeopleLists lists = ListFiles::loadPeopleLists();
    // This reads the stored settings itself, as initialDataState loads its settings part only
    // after the people.
    if (SettingsPersistence::loadSettingsData()->contactsLookupEnabled()) {
        ContactsLookup::lookUpNames(ContactsLookup::contactStore(), deliverContacts);
    }
    return std::make_shared<const PeopleData>(
        std::move(lists.people), QStringList {}, std::move(lists.relationships), std::move(lists.peopleGedcom));
}
