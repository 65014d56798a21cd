#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class GalleryCell;
class GalleryViewModel;
class PreviewWindow;
class QItemSelection;
class QLabel;
class QListView;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;

// The grid of the active folder's images with the selection title, the hide-tagged toggle and the
// size slider. The user's selection goes out as gallery intents; the state's selection comes back
// into the grid without sending anything. Space on the focused grid opens the preview, whose
// window this panel provides while it lives.
class GalleryPanel : public QWidget {
    Q_OBJECT
public:
    // The least time in milliseconds between two sizes sent while the slider is dragged.
    static constexpr int gridSizeInterval = 50;

    explicit GalleryPanel(GalleryViewModel* viewModel, QWidget* parent = nullptr);
    ~GalleryPanel() override;

    GalleryViewModel* viewModel() const { return viewModel_; }
    QListView* grid() const { return grid_; }
    // The item menu for a point of the grid's viewport; none while more than one item is selected.
    // The caller owns it.
    QMenu* makeItemMenu(const QPoint& position);
    // The preview window, once the preview was first opened.
    PreviewWindow* previewWindow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSelection();
    void userSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void applyGridItemSize(int size);
    // A drag of the size slider sends its first step at once, then at most one size per
    // `gridSizeInterval` and the last one on release; the keyboard's steps go at once.
    void gridSliderChanged(int value);
    void sendPendingGridSize();
    void installPreviewProvider();

    GalleryViewModel* viewModel_;
    QLabel* descriptionTitle_;
    QToolButton* hideTaggedButton_;
    QSlider* sizeSlider_;
    QListView* grid_;
    GalleryCell* cell_;
    QPointer<PreviewWindow> previewWindow_;
    QTimer* gridSizeTimer_;
    std::optional<int> pendingGridSize_;
};
