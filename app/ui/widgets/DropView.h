#pragma once

#include <QUrl>
#include <QWidget>

#include <optional>

class DropView;
class QMimeData;

// What a drop view asks of the one who uses it.
class DropViewDelegate {
public:
    virtual ~DropViewDelegate() = default;
    // May this file be dropped here.
    virtual bool canAcceptFile(const QUrl& url) = 0;
    // The file was dropped on the sender, one main-loop turn after the drop.
    virtual void didDropFile(const QUrl& url, DropView* sender) = 0;
    // A drag of this file entered and was not accepted (optional).
    virtual void didRefuseFile(const QUrl& url, DropView* sender)
    {
        Q_UNUSED(url);
        Q_UNUSED(sender);
    }
};

// A drop target for one file: takes the first local file of a drag (text/uri-list, as every file
// manager sends it) with the link action when its delegate accepts the file.
class DropView : public QWidget {
    Q_OBJECT
public:
    explicit DropView(QWidget* parent = nullptr);

    void setDelegate(DropViewDelegate* delegate) { delegate_ = delegate; }
    DropViewDelegate* delegate() const { return delegate_; }
    // The file dropped last.
    const std::optional<QUrl>& fileURL() const { return fileURL_; }

    // The first URL of the drag's list when it is a local file; none otherwise.
    static std::optional<QUrl> firstFileOfDrag(const QMimeData* mimeData);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHighlighted(bool highlighted);

    DropViewDelegate* delegate_ = nullptr;
    std::optional<QUrl> fileURL_;
    bool highlighted_ = false;
};
