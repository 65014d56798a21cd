#include "Model/RawLibrary.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool resolveInto(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}

const RawLibrary& RawLibrary::shared()
{
    static const RawLibrary loaded = [] {
        RawLibrary entries;
        void* library = dlopen(PELMORA_RAW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            entries.error = QString::fromLocal8Bit(dlerror());
            return entries;
        }
        const bool complete = resolveInto(library, "libraw_init", entries.init)
            && resolveInto(library, "libraw_open_file", entries.openFile)
            && resolveInto(library, "libraw_unpack", entries.unpack)
            && resolveInto(library, "libraw_unpack_thumb", entries.unpackThumb)
            && resolveInto(library, "libraw_dcraw_process", entries.dcrawProcess)
            && resolveInto(library, "libraw_dcraw_make_mem_image", entries.makeMemImage)
            && resolveInto(library, "libraw_dcraw_make_mem_thumb", entries.makeMemThumb)
            && resolveInto(library, "libraw_dcraw_clear_mem", entries.clearMem)
            && resolveInto(library, "libraw_recycle", entries.recycle)
            && resolveInto(library, "libraw_close", entries.close)
            && resolveInto(library, "libraw_strerror", entries.strerror);
        if (!complete) {
            entries = RawLibrary {};
            entries.error = QStringLiteral(PELMORA_RAW_LIBRARY " lacks an entry point");
        }
        return entries;
    }();
    return loaded;
}

RawDecoder makeRawDecoder()
{
    const RawLibrary& library = RawLibrary::shared();
    return RawDecoder(library.error.isEmpty() ? library.init(LIBRAW_OPTIONS_NONE) : nullptr);
}
