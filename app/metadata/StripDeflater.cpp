#include "metadata/StripDeflater.h"

#include <QThread>
#include <QThreadPool>

#include <isa-l/igzip_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <fcntl.h>

namespace {

// ISA-L's level 3 makes strips at most about 1 % larger than libdeflate's level 1, some three times as fast.
constexpr uint32_t kCompressionLevel = 3;

// The compressor's working memory, one per thread.
unsigned char* levelBuffer()
{
    thread_local std::vector<unsigned char> buffer(ISAL_DEF_LVL3_DEFAULT);
    return buffer.data();
}

template <typename Sample>
void differenceRow(unsigned char* row, int64_t rowBytes, uint16_t stride)
{
    auto* samples = reinterpret_cast<Sample*>(row);
    const int64_t count = rowBytes / static_cast<int64_t>(sizeof(Sample));
    for (int64_t index = count - 1; index >= stride; --index) {
        samples[index] = static_cast<Sample>(samples[index] - samples[index - stride]);
    }
}

struct StripJob {
    std::vector<unsigned char> rows;
    uint32_t strip = 0;
    // Bytes of rows held, or -1 when the fill failed.
    int64_t size = 0;
    std::vector<unsigned char> packed;
    size_t packedSize = 0;
};

void compress(StripJob& job, const StripDeflater::Layout& layout)
{
    job.packedSize = job.size < 0 ? 0
                                  : StripDeflater::compressRows(layout, job.rows.data(), static_cast<size_t>(job.size),
                                      job.packed.data(), job.packed.size());
}

}

bool StripDeflater::write(TIFF* out, const Layout& layout, uint32_t stripCount, const Fill& fill, Filling filling)
{
    const size_t stripBytes = static_cast<size_t>(layout.rowBytes) * layout.rowsPerStrip;
    const auto threads = static_cast<size_t>(std::clamp(QThread::idealThreadCount(), 1, 16));
    // Strips in flight on the pool, each in a job of its own: strip n goes to job n modulo the
    // window. This thread writes them in order as they are done and starts the next at once, so
    // that no thread waits for a whole batch.
    const size_t window = std::min<size_t>(threads * 4, stripCount);
    std::vector<StripJob> jobs(window);
    for (StripJob& job : jobs) {
        job.rows.resize(stripBytes);
        job.packed.resize(packedRoom(stripBytes));
    }
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<bool> done(window, true);
    const auto fillStrip = [&fill, &layout](StripJob& job) {
        const int64_t rows = fill(job.strip, job.rows.data());
        job.size = rows < 0 ? -1 : rows * layout.rowBytes;
    };
    const auto waitFor = [&](size_t slot) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return static_cast<bool>(done[slot]); });
    };
    const auto abandon = [&]() {
        for (size_t slot = 0; slot < window; ++slot) {
            waitFor(slot);
        }
        return false;
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    uint32_t started = 0;
    for (uint32_t strip = 0; strip < stripCount; ++strip) {
        for (; started < stripCount && started < strip + window; ++started) {
            const size_t slot = started % window;
            StripJob& job = jobs[slot];
            job.strip = started;
            if (filling == Filling::inOrder) {
                fillStrip(job);
                if (job.size < 0) {
                    return abandon();
                }
            }
            {
                std::lock_guard lock(mutex);
                done[slot] = false;
            }
            pool->start([&, slot] {
                StripJob& mine = jobs[slot];
                if (filling == Filling::concurrently) {
                    fillStrip(mine);
                }
                compress(mine, layout);
                // Notified under the lock: once the writer sees the job done, it is left alone.
                std::lock_guard lock(mutex);
                done[slot] = true;
                finished.notify_all();
            });
        }
        const size_t slot = strip % window;
        waitFor(slot);
        const StripJob& job = jobs[slot];
        const tmsize_t size = static_cast<tmsize_t>(job.packedSize);
        if (job.size < 0 || (job.packedSize == 0 && job.size > 0)
            || TIFFWriteRawStrip(out, strip, const_cast<unsigned char*>(job.packed.data()), size) != size) {
            return abandon();
        }
        if ((strip + 1) % (threads * 2) == 0) {
            // The disk starts on the written strips now, so that the final flush finds little left.
            ::sync_file_range(TIFFFileno(out), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    ::sync_file_range(TIFFFileno(out), 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

size_t StripDeflater::packedRoom(size_t size)
{
    // Stored blocks at worst: five bytes of header per 64 KiB, the zlib header and checksum, and slack.
    constexpr size_t kStoredBlock = 65535;
    return size + 5 * (size / kStoredBlock + 1) + 64;
}

size_t StripDeflater::compressRows(
    const Layout& layout, unsigned char* rows, size_t size, unsigned char* packed, size_t packedRoom)
{
    if (layout.predictor && layout.rowBytes > 0) {
        for (size_t offset = 0; offset < size; offset += static_cast<size_t>(layout.rowBytes)) {
            unsigned char* row = rows + offset;
            switch (layout.bitsPerSample) {
            case 8:
                differenceRow<uint8_t>(row, layout.rowBytes, layout.sampleStride);
                break;
            case 16:
                differenceRow<uint16_t>(row, layout.rowBytes, layout.sampleStride);
                break;
            case 32:
                differenceRow<uint32_t>(row, layout.rowBytes, layout.sampleStride);
                break;
            default:
                break;
            }
        }
    }
    if (size > UINT32_MAX || packedRoom > UINT32_MAX) {
        return 0;
    }
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    stream.level = kCompressionLevel;
    stream.level_buf = levelBuffer();
    stream.level_buf_size = ISAL_DEF_LVL3_DEFAULT;
    stream.gzip_flag = IGZIP_ZLIB;
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.next_in = rows;
    stream.avail_in = static_cast<uint32_t>(size);
    stream.next_out = packed;
    stream.avail_out = static_cast<uint32_t>(packedRoom);
    return isal_deflate_stateless(&stream) == COMP_OK ? stream.total_out : 0;
}
