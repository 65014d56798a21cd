#pragma once

// The camera raw decoder, reached through its C interface and loaded with the first raw file: it
// links the OpenMP runtime and the colour management library, which a start need not load.

#include <QString>

#include <libraw/libraw.h>

#include <memory>

struct RawLibrary {
    libraw_data_t* (*init)(unsigned int flags) = nullptr;
    int (*openFile)(libraw_data_t* raw, const char* path) = nullptr;
    int (*unpack)(libraw_data_t* raw) = nullptr;
    int (*unpackThumb)(libraw_data_t* raw) = nullptr;
    int (*dcrawProcess)(libraw_data_t* raw) = nullptr;
    libraw_processed_image_t* (*makeMemImage)(libraw_data_t* raw, int* error) = nullptr;
    libraw_processed_image_t* (*makeMemThumb)(libraw_data_t* raw, int* error) = nullptr;
    void (*clearMem)(libraw_processed_image_t* image) = nullptr;
    void (*recycle)(libraw_data_t* raw) = nullptr;
    void (*close)(libraw_data_t* raw) = nullptr;
    const char* (*strerror)(int status) = nullptr;
    // Why the library cannot be used; empty when it can.
    QString error;

    // The library, loaded on first use; safe on any thread.
    static const RawLibrary& shared();
};

struct RawDecoderCloser {
    void operator()(libraw_data_t* raw) const { RawLibrary::shared().close(raw); }
};
// A decoder's state (large, on the heap), closed with it.
using RawDecoder = std::unique_ptr<libraw_data_t, RawDecoderCloser>;

struct ProcessedRawImageDeleter {
    void operator()(libraw_processed_image_t* image) const { RawLibrary::shared().clearMem(image); }
};
// An image the decoder made, freed by the decoder's library.
using ProcessedRawImage = std::unique_ptr<libraw_processed_image_t, ProcessedRawImageDeleter>;

// A new decoder; none when the library cannot be used (`RawLibrary::shared().error` tells why).
RawDecoder makeRawDecoder();
