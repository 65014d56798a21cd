#pragma once

#include "AppLogic/Actions/DataAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/Store.h"

#include <QString>

#include <functional>

// The store of the data side: folders, gallery, selection, editing work, lists and settings.
using DataStore = Store<DataState, DataAction>;

// Receives the contact names that a contacts lookup found, on the main queue.
using ContactsDelivery = std::function<void(const QStringList& names)>;

// The program's data store, made on first use from the reducer `dataReducer()` and the first
// state read by `initialDataState`; its contact names arrive as `updateContacts`. Never
// destroyed. Main thread.
DataStore& dataStore();

// The first state, read in this order: the root folders, the places of "Locations.txt", the
// people lists (with the contacts lookup started when it is on), then the settings record or,
// at the first start, the default settings (nothing is stored).
DataState initialDataState(const ContactsDelivery& deliverContacts);

// The places of a list file of the settings folder; empty when it is missing or unreadable.
PlacesDataRef loadPlacesData(const QString& fileName);
// "Names.txt", "GEDCOM.txt" and "Relationships.txt", no contacts yet. When the stored settings
// have contacts lookup on, the names are looked up and handed to `deliverContacts` later.
PeopleDataRef loadPeopleData(const ContactsDelivery& deliverContacts);
