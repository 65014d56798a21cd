#pragma once

#include <QString>

// The descriptive tags of a TIFF's first page, moved through a one-pixel stand-in file. A tag
// writer that rewrites whole files then rewrites only the stand-in, and the pages' pixels are
// written once. The tags go across as they stand, byte for byte: the first directory's own
// entries other than those that lay out the pixels, with the EXIF, GPS and interoperability
// directories they point to. Classic TIFF only.
namespace TiffTagTemplate {

// Writes a one-pixel TIFF at `templatePath` (an existing, empty file) that holds the descriptive
// tags of the first page of the TIFF at `tiffPath`, in its byte order.
bool make(const QString& tiffPath, const QString& templatePath, QString* error = nullptr);

// Gives the first page of the TIFF at `tiffPath` the descriptive tags of the template's first
// directory instead of its own: a new first directory goes to the end of the file, keeping the
// page's pixels and its link to the next page, and the header points to it.
bool carry(const QString& templatePath, const QString& tiffPath, QString* error = nullptr);

}
