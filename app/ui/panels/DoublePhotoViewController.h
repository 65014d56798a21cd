#pragma once

#include "ui/widgets/DropView.h"
#include "ui/widgets/OpenFileDialog.h"
#include "view/FlipPhotoViewModel.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QStackedLayout;
class QToolButton;
class VXImageView;

// The flip-photo panel: the front scan of a print on the left, the back on the right. A half is
// filled by dropping an image file on it or by opening one from its menu; the menu also clears it.
class DoublePhotoViewController : public QWidget, public DropViewDelegate {
    Q_OBJECT
public:
    // Takes the view-model.
    explicit DoublePhotoViewController(FlipPhotoViewModel* viewModel, QWidget* parent = nullptr);

    // The dialog the open items show; the platform's open dialog unless replaced.
    void setOpenFileDialog(OpenFileDialog dialog) { openFileDialog_ = std::move(dialog); }

    bool canAcceptFile(const QUrl& url) override;
    void didDropFile(const QUrl& url, DropView* sender) override;
    void didRefuseFile(const QUrl& url, DropView* sender) override;

private:
    using Side = FlipPhotoViewModel::Side;

    struct Half {
        DropView* dropView = nullptr;
        QStackedLayout* stack = nullptr;
        QLabel* placeholderView = nullptr;
        VXImageView* imageView = nullptr;
        QToolButton* menuButton = nullptr;
        QMenu* menu = nullptr;
        QAction* openItem = nullptr;
        QAction* clearItem = nullptr;
    };

    QWidget* makeHalf(Side side, Half& half);
    Half& half(Side side) { return side == Side::front ? left_ : right_; }
    void showImage(Side side);
    void validateMenuItems();
    void openImage(Side side);
    void showMessage(const QString& message);
    // Says which shown scans cannot be read as images; nothing when all can.
    void showUnreadableScans();

    FlipPhotoViewModel* viewModel_;
    OpenFileDialog openFileDialog_;
    Half left_;
    Half right_;
    QLabel* messageLabel_ = nullptr;
    // The message shown is the one about unreadable scans.
    bool unreadableShown_ = false;
};
