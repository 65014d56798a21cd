#pragma once

// The map painter on Marble's map (the painting engine without Marble's own widget and its
// layers). Built as a library of its own; the program reaches it through MapEngine.h alone.

#include "ui/map/MapEngine.h"

#define PELMORA_MAP_LIBRARY_EXPORT __attribute__((visibility("default")))

namespace Marble {
class MarbleMap;
}

extern "C" {
PELMORA_MAP_LIBRARY_EXPORT MapEngine* pelmoraMakeMapEngine();
PELMORA_MAP_LIBRARY_EXPORT bool pelmoraMapThemeExists(const QString& themeId);
PELMORA_MAP_LIBRARY_EXPORT void pelmoraProbeTileServer(const QUrl& url, const QString& userAgent,
    int timeoutMilliseconds, std::function<void(const std::optional<QString>& error)> done);
}

// The Marble map under a painter made by this library, for tests that look at Marble's own
// settings; none for any other painter.
PELMORA_MAP_LIBRARY_EXPORT Marble::MarbleMap* marbleMapOf(MapEngine& engine);
