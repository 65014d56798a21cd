/*
 * Loads the raw decoder library once and hands out its entry points as function pointers, with
 * either a full table or an error text. makeRawDecoder() builds on that table and returns no
 * decoder when the library is unusable.
 */
#include "Model/RawLibrary.h"

#include "base/ProgramLibrary.h"

const RawLibrary& RawLibrary::shared()
{
    static const RawLibrary loaded = [] {
        // Static, so the library object outlives this lambda while the pointers taken from it stay
        // in use.
        static ProgramLibrary library(QStringLiteral(PELMORA_RAW_LIBRARY), ProgramLibrary::Origin::system);
        RawLibrary entries;
        const bool complete = library.resolveInto("libraw_init", entries.init)
            && library.resolveInto("libraw_open_file", entries.openFile)
            && library.resolveInto("libraw_unpack", entries.unpack)
            && library.resolveInto("libraw_unpack_thumb", entries.unpackThumb)
            && library.resolveInto("libraw_dcraw_process", entries.dcrawProcess)
            && library.resolveInto("libraw_dcraw_make_mem_image", entries.makeMemImage)
            && library.resolveInto("libraw_dcraw_make_mem_thumb", entries.makeMemThumb)
            && library.resolveInto("libraw_dcraw_clear_mem", entries.clearMem)
            && library.resolveInto("libraw_recycle", entries.recycle)
            && library.resolveInto("libraw_close", entries.close)
            && library.resolveInto("libraw_strerror", entries.strerror);
        if (!complete) {
            // Drops the pointers resolved before the failure, so a partly filled table never gets
            // out.
            entries = RawLibrary {};
            entries.error = library.error().isEmpty() ? QStringLiteral(PELMORA_RAW_LIBRARY " lacks an entry point")
                                                      : library.error();
        }
        return entries;
    }();
    return loaded;
}

RawDecoder makeRawDecoder()
{
    const RawLibrary& library = RawLibrary::shared();
    // init is null when error is set, so the error is tested before the call.
    return RawDecoder(library.error.isEmpty() ? library.init(LIBRAW_OPTIONS_NONE) : nullptr);
}
