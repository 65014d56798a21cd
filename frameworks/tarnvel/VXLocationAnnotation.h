#pragma once

#include "tarnvel/tarnvel_export.h"

#include "tarnvel/VXCoordinate.h"
#include "tarnvel/VXTarnvel.h"

#include <QString>

#include <memory>
#include <optional>

// A pin on the map: a title and a coordinate.
class TARNVEL_EXPORT VXLocationAnnotation {
public:
    // None when the record has no location; else a pin at it titled " ".
    static std::shared_ptr<VXLocationAnnotation> annotationUsing(const VXTarnvel& tarnvel);

    const std::optional<QString>& title() const { return title_; }
    void setTitle(const std::optional<QString>& title) { title_ = title; }
    VXCoordinate coordinate() const { return coordinate_; }
    void setCoordinate(VXCoordinate coordinate) { coordinate_ = coordinate; }

private:
    std::optional<QString> title_;
    VXCoordinate coordinate_;
};
