#pragma once

#include "base/PreviewPanel.h"
#include "view/WidgetValues.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

// The preview of gallery images: a top-level window that shows one image of a list scaled to fit,
// decoded off the main thread. Left and Up go back, Right and Down go on; Space or Escape ask to
// close, as does the window's close button: the window never closes itself, whoever controls it
// does. Data in (the list, on reload), signals out.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    using ItemsSource = std::function<GalleryItemList()>;
    // Decodes the file scaled to fit the area (in pixels); a null image when it cannot. Runs on a
    // worker thread.
    using Decoder = std::function<QImage(const QString& path, QSize area)>;

    // Without a decoder, the image files are decoded as they are.
    explicit PreviewWindow(ItemsSource items, Decoder decode = {}, QWidget* parent = nullptr);

    // Takes the list anew and shows its first image.
    void reload();
    // Ends this showing of the list: reports the image on view, then forgets the list.
    void endPreview();

    int currentIndex() const { return current_; }
    GalleryItemRef currentItem() const;
    const GalleryItemList& items() const { return items_; }
    void showItem(int index);
    // The decoded image on view (null while decoding or when the file can't be read).
    const QImage& image() const { return image_; }

    // The shared preview panel of the logic, showing this window.
    class Panel : public PreviewPanel {
    public:
        explicit Panel(PreviewWindow* window);
        ~Panel() override;

        PreviewWindow* window() const { return window_; }
        bool isVisible() const override;
        void makeKeyAndOrderFront() override;
        void reloadData() override;
        void orderOut() override;
        void close() override;

    private:
        QPointer<PreviewWindow> window_;
    };

Q_SIGNALS:
    void closeRequested();
    // The list was let go while it showed this item.
    void lastViewed(const GalleryItemRef& item);
    // The image of the item at the index is on view (or could not be read).
    void imageShown(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void decodeCurrent();

    ItemsSource itemsSource_;
    Decoder decode_;
    GalleryItemList items_;
    int current_ = -1;
    QImage image_;
    bool failed_ = false;
    quint64 request_ = 0;
    // The newest request, for the worker: a decode asked for before it is dropped unstarted.
    std::shared_ptr<std::atomic<quint64>> newestRequest_;
};
