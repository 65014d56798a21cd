#pragma once

#include <QUrl>

#include <optional>

// A front and back photo picked as one print.
struct FlipPhotos {
    std::optional<QUrl> primaryPhoto;
    std::optional<QUrl> secondaryPhoto;
};
