/*
 * Supplies the text descriptions that Payload prints, by forwarding to each model class's
 * `description()`. The full class definitions are needed only here. Payload prints "nil" itself
 * for a missing object, so it calls these with real objects only.
 */
#include "AppLogic/Actions/Payloads.h"
#include "AppLogic/Data/DescribeData.h"
#include "Model/FolderItem.h"
#include "Model/GalleryItem.h"
#include "Model/Place.h"
#include "metadata/ReadableMetadata.h"

QString printedForm(const FolderItem& folder)
{
    return folder.description();
}

QString printedForm(const BackupFolderItem& folder)
{
    return folder.description();
}

QString printedForm(const GalleryItem& item)
{
    return item.description();
}

QString printedForm(const Place& place)
{
    return place.description();
}

QString printedForm(const LocatedPlace& place)
{
    return place.description();
}

QString printedForm(const ReadableMetadata& metadata)
{
    return metadata.description();
}

QString printedForm(const DescribeData& describe)
{
    return describe.description();
}
