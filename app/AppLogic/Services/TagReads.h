#pragma once

#include "metadata/ReadableMetadata.h"

#include <QUrl>

// Reads the tags of an image file (a front photo) with the tag service and prints them, every
// value marked as read from the file; none when the tag service gives no answer.
ReadableMetadataRef readImageMetadata(const QUrl& url);
