/*
 * Builds the store's first state by calling the services one after another, and instantiates the
 * store for this state and action type. Gallery and active part start empty; folders, lists and
 * settings come from what the services load.
 */
#include "AppLogic/Reducers/DataStore.h"

#include "AppLogic/Reducers/DataServices.h"

// Explicit instantiation: the store's members for these two types are compiled here.
template class Store<DataState, DataAction>;

namespace {

// The people list files, no contacts yet.
PeopleDataRef loadPeopleData(const ListFileService& files)
{
    const QString peopleStart = QStringLiteral("Start parcing people string");
    const QString peopleEnd = QStringLiteral("End parcing people string");
    QStringList people = files.loadTextList(files.names.people, peopleStart, peopleEnd);
    QStringList peopleGedcom = files.loadTextList(files.names.gedcom, peopleStart, peopleEnd);
    QStringList relationships = files.loadTextList(files.names.relationships,
        QStringLiteral("Start parcing relationships string"), QStringLiteral("End parcing relationships string"));
    // The second argument is the contacts, empty at first: looked-up names arrive later through
    // the delivery.
    return std::make_shared<const PeopleData>(
        std::move(people), QStringList {}, std::move(relationships), std::move(peopleGedcom));
}

}

DataState initialDataState(const DataServices& services, const ContactsDelivery& deliverContacts)
{
    auto folders = std::make_shared<const FoldersData>(services.rootFolders.load());
    auto gallery = std::make_shared<const GalleryData>(GalleryItemSet {});
    auto globalImages = std::make_shared<const GlobalImagesData>(true, GalleryItemSet {});
    ActiveDataRef active = ActiveData::empty();
    const ListFileService& files = services.listFiles;
    auto places = std::make_shared<const PlacesData>(files.loadPlaces(files.names.places));
    PeopleDataRef people = loadPeopleData(files);
    // Only the switch is read from this first load. The settings that go into the state are loaded
    // again below, after the lookup was started.
    if (services.settingsRecord.load()->contactsLookupEnabled()) {
        services.lookUpContacts(deliverContacts);
    }
    SettingsDataRef settings = services.settingsRecord.load();
    return DataState(std::move(folders), std::move(gallery), std::move(globalImages), std::move(active),
        std::move(places), std::move(people), std::move(settings));
}
