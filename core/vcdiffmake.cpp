// The VCDIFF writer: windows that COPY what is unchanged and ADD the rest, made a few at once.
#include "vcdiff.h"

#include "vcdiffcodec.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <zlib.h>

namespace vt {

using namespace vcdiff;

namespace {

constexpr std::uint8_t kOpAddSized = 1;  // ADD, size follows
constexpr std::uint8_t kOpCopySelf = 19; // COPY mode 0, size follows
constexpr std::size_t kAddSizes = 17;    // ADD sizes 1..17 have their own opcode (1 + size)
constexpr std::size_t kCopyMin = 4;      // COPY sizes 4..18 in mode 0: opcode size + 16
constexpr std::size_t kCopyMax = 18;
constexpr std::size_t kWorthCopying = 16; // shorter unchanged gaps go in the ADD

constexpr std::size_t kWriteBlock = 1 << 17; // bytes of each image compared at a time
constexpr std::size_t kWriteThreads = 8;     // windows made at once (each holds at most ~17 MiB)

// One window's three sections as they are made.
struct WindowWriter {
    Bytes data, inst, addr;

    void Add(const std::uint8_t* bytes, std::size_t count) {
        if (count == 0)
            return;
        if (count <= kAddSizes) {
            inst.push_back(std::uint8_t(1 + count));
        } else {
            inst.push_back(kOpAddSized);
            Put_Int(inst, count);
        }
        data.insert(data.end(), bytes, bytes + count);
    }
    void Copy(std::uint64_t address, std::uint64_t count) {
        if (count >= kCopyMin && count <= kCopyMax) {
            inst.push_back(std::uint8_t(count + 16));
        } else {
            inst.push_back(kOpCopySelf);
            Put_Int(inst, count);
        }
        Put_Int(addr, address);
    }
};

// One window of the patch: the bytes [start, start + n) of both images.
Status Encode_Window(const ByteSource& original, const ByteSource& modified, std::uint64_t start,
                     std::size_t n, Bytes& window) {
    Bytes was(std::min(kWriteBlock, n)), now(was.size()), encoding;
    WindowWriter w;
    std::uint32_t sum = std::uint32_t(adler32_z(0, nullptr, 0));
    // A changed stretch takes in unchanged gaps too short to be worth a COPY.
    bool inStretch = false;
    std::size_t stretchStart = 0, same = 0;
    Bytes stretch;
    std::size_t copied = 0; // bytes of the window before this are in the sections
    // Small blocks, read and compared while they are still in the processor's cache.
    for (std::size_t base = 0; base < n; base += was.size()) {
        const std::size_t m = std::min(was.size(), n - base);
        if (Status read = original.read(start + base, was.data(), m); !read)
            return read;
        if (Status read = modified.read(start + base, now.data(), m); !read)
            return read;
        sum = std::uint32_t(adler32_z(sum, now.data(), m));
        for (std::size_t i = 0; i < m;) {
            if (!inStretch) {
                i = Next_Difference(was.data(), now.data(), i, m);
                if (i == m)
                    break;
                inStretch = true;
                stretchStart = base + i;
                if (stretchStart > copied)
                    w.Copy(copied, stretchStart - copied);
            }
            for (; i < m; ++i) {
                stretch.push_back(now[i]);
                same = was[i] == now[i] ? same + 1 : 0;
                if (same == kWorthCopying) {
                    stretch.resize(stretch.size() - kWorthCopying);
                    w.Add(stretch.data(), stretch.size());
                    copied = stretchStart + stretch.size();
                    stretch.clear();
                    inStretch = false;
                    same = 0;
                    ++i;
                    break;
                }
            }
        }
    }
    if (inStretch) {
        w.Add(stretch.data(), stretch.size());
        copied = n;
    }
    if (n > copied)
        w.Copy(copied, n - copied);

    encoding.clear();
    Put_Int(encoding, n);
    encoding.push_back(0); // no section compressed
    Put_Int(encoding, w.data.size());
    Put_Int(encoding, w.inst.size());
    Put_Int(encoding, w.addr.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        encoding.push_back(std::uint8_t(sum >> shift));
    for (const Bytes* section : {&w.data, &w.inst, &w.addr})
        encoding.insert(encoding.end(), section->begin(), section->end());

    window.clear();
    window.push_back(kWinSource | kWinAdler);
    Put_Int(window, n);
    Put_Int(window, start);
    Put_Int(window, encoding.size());
    window.insert(window.end(), encoding.begin(), encoding.end());
    return Status::Ok();
}

} // namespace

Status Write_Vcdiff(const ByteSource& original, const ByteSource& modified, const PatchOut& out) {
    if (original.size != modified.size)
        return Status::Fail("Le due immagini hanno dimensioni diverse (" + N(original.size) +
                            " e " + N(modified.size) + " byte)");
    Bytes head = {kMagic[0], kMagic[1], kMagic[2], kVersion, 0};
    if (Status put = out(head); !put)
        return put;
    // A few windows at once, handed on in order.
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kWriteThreads);
    std::vector<Bytes> windows(threads);
    std::vector<Status> made(threads);
    for (std::uint64_t first = 0; first < original.size; first += threads * kVcdiffWriteWindow) {
        std::vector<std::thread> workers;
        std::size_t count = 0;
        for (; count < threads && first + count * kVcdiffWriteWindow < original.size; ++count) {
            const std::uint64_t start = first + count * kVcdiffWriteWindow;
            const std::size_t n =
                std::size_t(std::min<std::uint64_t>(kVcdiffWriteWindow, original.size - start));
            if (original.size - first <= kVcdiffWriteWindow) // one window: no thread needed
                made[count] = Encode_Window(original, modified, start, n, windows[count]);
            else
                workers.emplace_back([&, start, n, count] {
                    made[count] = Encode_Window(original, modified, start, n, windows[count]);
                });
        }
        for (std::thread& t : workers)
            t.join();
        for (std::size_t k = 0; k < count; ++k) {
            if (!made[k])
                return made[k];
            if (Status put = out(windows[k]); !put)
                return put;
        }
    }
    return Status::Ok();
}

} // namespace vt
