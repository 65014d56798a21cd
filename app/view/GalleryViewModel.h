#pragma once

#include "AppLogic/Actions/UserAction.h"
#include "AppLogic/Data/DataState.h"
#include "AppLogic/Data/InterfaceState.h"
#include "AppLogic/Data/ObservableVariable.h"
#include "view/GalleryItemModel.h"
#include "view/StateReader.h"
#include "view/ViewServices.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct ViewContext;

// What the gallery panel shows and sends: the displayed items of the active folder, the
// selection, the selection title, the hide-tagged flag and the grid's item size; the gallery and
// preview intents with their usage events. The grid's rows change one main-loop turn after the
// state, never while a dispatch runs, and the selection is given as items, never as rows.
class GalleryViewModel : public QObject {
    Q_OBJECT
public:
    // The part of the data state the panel shows: the displayed items, the active data with the
    // selection, the items the preview pages through and the hide-tagged flag.
    struct Slice {
        std::shared_ptr<const GalleryItemList> displayed;
        ActiveDataRef active;
        DataState::PreviewGalleryItems previewItems;
        bool taggedHidden = false;
    };

    using FileStampRead = decltype(ViewServices::fileStamp);

    // The slice, the gallery's interface state, what tells a changed file, the intent sink and the
    // usage events' sink.
    GalleryViewModel(StateReader<Slice> slice, StateReader<std::shared_ptr<const GalleryInterface>> interface,
        FileStampRead fileStamp, std::function<void(const UserAction&)> perform,
        std::function<void(const QString& eventName)> reportUsage, QObject* parent = nullptr);
    // The view-model over the context's data and interface states, services, intent entry and
    // usage events.
    static GalleryViewModel* make(const ViewContext& context, QObject* parent = nullptr);

    GalleryItemModel* grid() { return &grid_; }
    // The selected items, as the state holds them.
    const GalleryItemSet& selection() const;
    // "%d images selected" with the number of selected items.
    const QString& title() const { return title_; }
    bool taggedHidden() const { return taggedHidden_; }
    int gridItemSize() const { return gridItemSize_; }
    static int minimumGridItemSize();
    static int maximumGridItemSize();

    // The user changed the selection in the grid.
    void select(const GalleryItemSet& items);
    void deselect(const GalleryItemSet& items);
    void changeGridSize(int value);
    void toggleHideTagged();
    void openItem(const GalleryItemRef& item);
    void showItemInFileManager(const GalleryItemRef& item);
    void openPreview();

    // The items the preview pages through, from the last state seen.
    GalleryItemList previewItems() const;
    // The preview window asks to close.
    void closePreview();
    // The preview went away while it showed the item; reported one main-loop turn later.
    void previewEnded(const GalleryItemRef& lastViewed);

Q_SIGNALS:
    // The grid holds other items now; the selection is to be shown anew.
    void itemsReloaded();
    // The state's selection changed; the grid is to show it.
    void selectionChanged();
    void titleChanged(const QString& title);
    void taggedHiddenChanged(bool hidden);
    void gridItemSizeChanged(int size);

private:
    void handleSlice(const Slice& slice);
    void handleInterface(const std::shared_ptr<const GalleryInterface>& interface);

    StateReader<Slice> slice_;
    StateReader<std::shared_ptr<const GalleryInterface>> interfaceReader_;
    std::function<void(const UserAction&)> perform_;
    std::function<void(const QString& eventName)> reportUsage_;
    GalleryItemModel grid_;
    // The displayed items last seen; the grid shows them or an equal list of other objects.
    GalleryItemListRef items_ = std::make_shared<const GalleryItemList>();
    ActiveDataRef activeData_;
    DataState::PreviewGalleryItems previewItemsBlock_;
    std::shared_ptr<const GalleryInterface> interface_;
    QString title_;
    bool taggedHidden_ = false;
    int gridItemSize_ = 0;
    DisposeBag disposeBag_;
};

// "%d images selected" for the count (there is no singular form).
QString gallerySelectionTitle(int count);
