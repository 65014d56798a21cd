#include "Model/GalleryItemThumbnailQueue.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

class ThumbnailPool : public QThreadPool {
public:
    ThumbnailPool()
    {
        setObjectName(QStringLiteral("GalleryItemThumbnailQueue"));
        setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    }
};

}

QThreadPool& GalleryItemThumbnailQueue::pool()
{
    static ThumbnailPool queue;
    return queue;
}
