/*
 * Gives folders, backup folders, places and located places one overloaded printing function that
 * returns each object's own description.
 */
#include "AppLogic/Actions/Payloads.h"
#include "Model/FolderItem.h"
#include "Model/Place.h"

QString printedForm(const FolderItem& folder)
{
    return folder.description();
}

QString printedForm(const BackupFolderItem& folder)
{
    return folder.description();
}

QString printedForm(const Place& place)
{
    return place.description();
}

QString printedForm(const LocatedPlace& place)
{
    return place.description();
}
