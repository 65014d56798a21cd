/*
 * Shows a front and a back scan side by side, each half with a drop area, a placeholder and a menu
 * to open or clear its image. User actions go to the view model, and the halves are redrawn when
 * its photoChanged signal comes back, so the panel keeps no photo state of its own. Files arrive
 * through the open dialog or through the drop views, which call the panel as their delegate. One
 * message label below is shared by refusals, settings hints and unreadable scans; unreadableShown_
 * records whether its present text is about unreadable scans.
 */
#include "ui/panels/DoublePhotoViewController.h"

#include "ui/widgets/ScanOpeningEvent.h"
#include "ui/widgets/VXImageView.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

DoublePhotoViewController::DoublePhotoViewController(FlipPhotoViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , openFileDialog_(systemOpenFileDialog())
{
    // The panel takes ownership: as its QObject child, the view model is deleted with it.
    viewModel_->setParent(this);
    setObjectName(QStringLiteral("flipImage"));
    setAccessibleName(tr("Front and back scans"));

    auto* halves = new QHBoxLayout;
    halves->setSpacing(12);
    // makeHalf fills left_ and right_, which showImage and validateMenuItems use, so both halves
    // are made before either is called. The equal stretch of 1 shares spare width evenly.
    halves->addWidget(makeHalf(Side::front, left_), 1);
    halves->addWidget(makeHalf(Side::back, right_), 1);

    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setWordWrap(true);
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label has to exist before the first showImage below, since an image that reports itself
    // ready leads to showMessage, which writes to it.
    messageLabel_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(halves, 1);
    layout->addWidget(messageLabel_);

    connect(viewModel_, &FlipPhotoViewModel::photoChanged, this, [this](Side side) {
        showImage(side);
        validateMenuItems();
        // A new photo takes the place of any message; a scan still unreadable is named again.
        showMessage({});
        showUnreadableScans();
    });
    connect(viewModel_, &FlipPhotoViewModel::fileRefused, this, &DoublePhotoViewController::showMessage);
    // Photos the view model already holds send no photoChanged to this new panel, so the first
    // state is fetched by hand.
    showImage(Side::front);
    showImage(Side::back);
    validateMenuItems();
}

// Builds one side's widgets and stores in half those that later calls need. The signal handlers
// below keep a reference to half, so it must live as long as the panel; pass left_ or right_,
// never a local.
QWidget* DoublePhotoViewController::makeHalf(Side side, Half& half)
{
    const bool front = side == Side::front;
    const QString prefix = front ? QStringLiteral("left") : QStringLiteral("right");

    auto* container = new QWidget(this);
    container->setObjectName(prefix + QStringLiteral("Half"));

    auto* title = new QLabel(front ? tr("Front") : tr("Back"), container);
    title->setObjectName(prefix + QStringLiteral("Title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);

    half.menu = new QMenu(container);
    half.menu->setObjectName(prefix + QStringLiteral("ImageMenu"));
    half.openItem = half.menu->addAction(front ? tr("Open Front Image…") : tr("Open Back Image…"));
    half.openItem->setObjectName(
        front ? QStringLiteral("openLeftImageMenuItem") : QStringLiteral("openRightImageMenuItem"));
    half.clearItem = half.menu->addAction(front ? tr("Clear Front Image") : tr("Clear Back Image"));
    half.clearItem->setObjectName(
        front ? QStringLiteral("clearLeftImageMenuItem") : QStringLiteral("clearRightImageMenuItem"));
    // Worked out again at each opening, because canOpenFiles may give another answer without any
    // photo having changed.
    connect(half.menu, &QMenu::aboutToShow, this, &DoublePhotoViewController::validateMenuItems);
    connect(half.openItem, &QAction::triggered, this, [this, side] { openImage(side); });
    connect(half.clearItem, &QAction::triggered, this, [this, side] { viewModel_->clearPhoto(side); });

    half.menuButton = new QToolButton(container);
    half.menuButton->setObjectName(prefix + QStringLiteral("ImageMenuButton"));
    // setText replaces a button's shortcut with the mnemonic in its text, or with none, so it has
    // to come before setShortcut.
    half.menuButton->setText(tr("Image"));
    half.menuButton->setAccessibleName(front ? tr("Front image menu") : tr("Back image menu"));
    // Alt with the side's number: the menu bar's mnemonics are letters.
    half.menuButton->setShortcut(
        QKeySequence(static_cast<int>(Qt::ALT) | static_cast<int>(front ? Qt::Key_1 : Qt::Key_2)));
    // Reads the shortcut back from the button, so it must follow setShortcut; the front tip then
    // names Alt+1 in the platform's notation.
    half.menuButton->setToolTip(
        (front ? tr("Open or clear the front scan (%1)") : tr("Open or clear the back scan (%1)"))
            .arg(half.menuButton->shortcut().toString(QKeySequence::NativeText)));
    half.menuButton->setMenu(half.menu);
    half.menuButton->setPopupMode(QToolButton::InstantPopup);
    half.menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(half.menuButton);

    half.dropView = new DropView(container);
    half.dropView->setObjectName(prefix + QStringLiteral("DropView"));
    half.dropView->setDelegate(this);
    half.dropView->setAccessibleName(front ? tr("Front scan") : tr("Back scan"));
    half.dropView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in the drop view's coordinates, while popup wants it in global
    // ones.
    connect(half.dropView, &QWidget::customContextMenuRequested, this,
        [&half](const QPoint& point) { half.menu->popup(half.dropView->mapToGlobal(point)); });

    half.placeholderView = new QLabel(half.dropView);
    half.placeholderView->setObjectName(prefix + QStringLiteral("ImagePlaceholderView"));
    half.placeholderView->setAlignment(Qt::AlignCenter);
    half.placeholderView->setWordWrap(true);
    half.placeholderView->setFrameShape(QFrame::StyledPanel);
    half.placeholderView->setText(front ? tr("Drop the front scan here\nor open it from the Image menu")
                                        : tr("Drop the back scan here\nor open it from the Image menu"));
    half.placeholderView->setMinimumSize(160, 160);

    half.imageView = new VXImageView(half.dropView);
    half.imageView->setObjectName(prefix + QStringLiteral("ImageView"));
    half.imageView->borderColor = palette().color(QPalette::Mid);
    half.imageView->borderWidth = 1;
    // Either half's signal checks both images again, so good news from one side does not wipe out
    // a failure on the other.
    connect(half.imageView, &VXImageView::imageReady, this, [this] { showUnreadableScans(); });

    // The stack lies inside the drop view, so swapping placeholder and image leaves the drop
    // target itself in place.
    half.stack = new QStackedLayout(half.dropView);
    half.stack->addWidget(half.placeholderView);
    half.stack->addWidget(half.imageView);

    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(half.dropView, 1);
    return container;
}

void DoublePhotoViewController::showImage(Side side)
{
    Half& shown = half(side);
    const std::optional<QUrl>& photo = viewModel_->photo(side);
    if (!photo) {
        shown.imageView->setImageFile({});
        shown.stack->setCurrentWidget(shown.placeholderView);
        shown.dropView->setToolTip({});
        return;
    }
    shown.imageView->setImageFile(photo->toLocalFile());
    shown.stack->setCurrentWidget(shown.imageView);
    shown.dropView->setToolTip(photo->toLocalFile());
}

void DoublePhotoViewController::validateMenuItems()
{
    // Opening depends on one answer for both sides, clearing on whether that side has a photo.
    const bool canOpen = viewModel_->canOpenFiles();
    for (Side side : { Side::front, Side::back }) {
        Half& shown = half(side);
        shown.openItem->setEnabled(canOpen);
        shown.clearItem->setEnabled(viewModel_->photo(side).has_value());
    }
}

void DoublePhotoViewController::openImage(Side side)
{
    const QString filter = viewModel_->openDialogFilter();
    if (filter.isEmpty()) {
        showMessage(tr("No image type is enabled in the settings."));
        return;
    }
    const OpenFileRequest request {
        side == Side::front ? tr("Open the Front Scan") : tr("Open the Back Scan"),
        filter,
        {},
    };
    // The dialog may answer after the panel is gone. The guarded pointer turns null then, and the
    // answer is dropped, as is one without a file.
    const QPointer<DoublePhotoViewController> panel(this);
    openFileDialog_(this, request, [panel, side](std::optional<QUrl> file) {
        if (panel != nullptr && file) {
            ScanOpeningEvent opening;
            // sendEvent delivers at once, so handlers of the event have finished before the import
            // starts, and the event can live on the stack.
            QCoreApplication::sendEvent(panel, &opening);
            panel->viewModel_->importFile(side, *file);
        }
    });
}

bool DoublePhotoViewController::canAcceptFile(const QUrl& url)
{
    return viewModel_->canAcceptFile(url);
}

// The sender tells which side the file is for; a drop view of neither half is ignored.
void DoublePhotoViewController::didDropFile(const QUrl& url, DropView* sender)
{
    if (sender == left_.dropView) {
        viewModel_->dropFile(Side::front, url);
    } else if (sender == right_.dropView) {
        viewModel_->dropFile(Side::back, url);
    }
}

void DoublePhotoViewController::didRefuseFile(const QUrl& url, DropView* sender)
{
    Q_UNUSED(sender);
    // Without a reason the label keeps what it shows.
    if (const std::optional<QString> reason = viewModel_->refusalReason(url)) {
        showMessage(*reason);
    }
}

// Names the scans that failed to load, one per line. With none failed, it clears the label only if
// unreadableShown_ is set: a refusal shown since then has reset the flag and stays.
void DoublePhotoViewController::showUnreadableScans()
{
    QStringList unreadable;
    if (left_.imageView->failed()) {
        unreadable << tr("The front scan cannot be read as an image: %1").arg(left_.imageView->imageFile());
    }
    if (right_.imageView->failed()) {
        unreadable << tr("The back scan cannot be read as an image: %1").arg(right_.imageView->imageFile());
    }
    if (!unreadable.isEmpty()) {
        showMessage(unreadable.join(QLatin1Char('\n')));
        // Must follow showMessage, which resets the flag.
        unreadableShown_ = true;
    } else if (unreadableShown_) {
        // The scan was made again into the same file, and reads now.
        showMessage({});
    }
}

// Sets the label for all messages; an empty one hides it, giving its space back to the halves.
// Resetting the flag here marks any new text as unrelated to unreadable scans until
// showUnreadableScans says otherwise.
void DoublePhotoViewController::showMessage(const QString& message)
{
    unreadableShown_ = false;
    messageLabel_->setText(message);
    messageLabel_->setVisible(!message.isEmpty());
}
