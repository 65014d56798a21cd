#pragma once

#include "AppLogic/Actions/PrintedForm.h"

#include <QString>

#include <concepts>
#include <memory>
#include <utility>

// The model objects that commands and intents carry. Their types live with the model; here they
// are only named, and each object is shared, never copied.
class FolderItem;
class BackupFolderItem;
class GalleryItem;
class Place;
class LocatedPlace;
class ReadableMetadata;
class DescribeData;

// The text description of each carried object, defined next to its type.
QString printedForm(const FolderItem& folder);
QString printedForm(const BackupFolderItem& folder);
QString printedForm(const GalleryItem& item);
QString printedForm(const Place& place);
QString printedForm(const LocatedPlace& place);
QString printedForm(const ReadableMetadata& metadata);
QString printedForm(const DescribeData& describe);

// One shared object carried by a command: `Payload<const Place>` for the immutable model values,
// `Payload<GalleryItem>` and `Payload<FolderItem>` for the shared objects that keep caches. It takes
// its printed form from `printedForm` where it is made, so code that only passes commands on
// needs nothing but the declarations above.
template <class T>
class Payload {
public:
    template <class U>
    requires std::convertible_to<U*, T*> Payload(std::shared_ptr<U> object)
        : object_(std::move(object))
        , print_(&printObject)
    {
    }

    T& operator*() const { return *object_; }
    T* operator->() const { return object_.get(); }
    const std::shared_ptr<T>& shared() const { return object_; }

    // The object's description; "nil" for a missing object.
    QString printed() const { return object_ ? print_(*object_) : QStringLiteral("nil"); }

private:
    static QString printObject(const T& object) { return printedForm(object); }

    std::shared_ptr<T> object_;
    QString (*print_)(const T&);
};

using GalleryItemPayloadSet = SetOf<Payload<GalleryItem>>;
