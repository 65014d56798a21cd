#pragma once

#include "view/WidgetValues.h"

#include <QColor>
#include <QFont>
#include <QPalette>

#include <optional>

// How a field shows where its value came from: read from the file (saved), set by the user
// (modified, bold) or refused (invalid, bold).
enum class SourceLook {
    saved,
    modified,
    invalid,
};

inline SourceLook sourceLook(std::optional<DataSource> source)
{
    if (!source) {
        return SourceLook::invalid;
    }
    return *source == DataSource::file ? SourceLook::saved : SourceLook::modified;
}

// The text colour of a look, from the system palette.
inline QColor sourceLookColor(SourceLook look, const QPalette& palette)
{
    switch (look) {
    case SourceLook::saved:
        return palette.color(QPalette::Active, QPalette::Text);
    case SourceLook::modified:
        return palette.color(QPalette::Active, QPalette::Link);
    case SourceLook::invalid:
        return palette.color(QPalette::Active, QPalette::LinkVisited);
    }
    return palette.color(QPalette::Active, QPalette::Text);
}

inline QFont sourceLookFont(SourceLook look, QFont font)
{
    font.setBold(look != SourceLook::saved);
    return font;
}
