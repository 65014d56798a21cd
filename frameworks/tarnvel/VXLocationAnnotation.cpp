/*
 * Turns an address record into a map pin through the coordinate converter, so a null location ends
 * the build before a pin is allocated.
 */
#include "tarnvel/VXLocationAnnotation.h"

#include "tarnvel/VXTarnvelAppleConvertion.h"

std::shared_ptr<VXLocationAnnotation> VXLocationAnnotation::annotationUsing(const VXTarnvel& tarnvel)
{
    const std::optional<VXCoordinate> coordinate = VXTarnvelAppleConvertion::clLocationUsing(tarnvel.location());
    if (!coordinate) {
        return nullptr;
    }
    auto annotation = std::make_shared<VXLocationAnnotation>();
    annotation->setTitle(QStringLiteral(" "));
    annotation->setCoordinate(*coordinate);
    return annotation;
}
