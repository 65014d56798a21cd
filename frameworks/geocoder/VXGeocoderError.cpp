/*
 * Turns a geocoding error into one readable line: a fixed phrase chosen by the kind, followed by
 * the message when there is one.
 */
#include "geocoder/VXGeocoderError.h"

QString VXGeocoderError::description() const
{
    QString kindText;
    switch (kind) {
    case Kind::unreachable:
        kindText = QStringLiteral("geocoding service unreachable");
        break;
    case Kind::cancelled:
        kindText = QStringLiteral("geocoding cancelled");
        break;
    case Kind::httpStatus:
        kindText = QStringLiteral("geocoding service answered with an HTTP error");
        break;
    case Kind::service:
        kindText = QStringLiteral("geocoding service refused the request");
        break;
    case Kind::badResponse:
        kindText = QStringLiteral("geocoding service gave an unreadable answer");
        break;
    }
    // With the message "HTTP status 503" the httpStatus kind reads "geocoding service answered
    // with an HTTP error: HTTP status 503".
    return message.isEmpty() ? kindText : kindText + QStringLiteral(": ") + message;
}
