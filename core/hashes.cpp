#include "hashes.h"

#include "alignedbuffer.h"
#include "byteorder.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace vt {
namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return out;
}

struct Evp_Free {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Evp_Context = std::unique_ptr<EVP_MD_CTX, Evp_Free>;

// One of the three hashes over every range; each runs on its own thread.
class Hasher {
  public:
    virtual ~Hasher() = default;
    virtual bool Start(std::size_t ranges) = 0;
    virtual void Add(std::size_t range, const std::uint8_t* bytes, std::size_t count) = 0;
    virtual std::string Finish(std::size_t range) = 0;
};

class Crc_Hasher : public Hasher {
  public:
    bool Start(std::size_t ranges) override {
        crcs_.assign(ranges, crc32(0L, Z_NULL, 0));
        return true;
    }
    void Add(std::size_t range, const std::uint8_t* bytes, std::size_t count) override {
        crcs_[range] = crc32_z(crcs_[range], bytes, count);
    }
    std::string Finish(std::size_t range) override {
        const auto crc = static_cast<std::uint32_t>(crcs_[range]);
        std::array<std::uint8_t, 4> big{};
        Store_Be32(big.data(), crc);
        return Hex(big.data(), big.size());
    }

  private:
    std::vector<unsigned long> crcs_;
};

class Evp_Hasher : public Hasher {
  public:
    explicit Evp_Hasher(const EVP_MD* md) : md_(md) {}
    bool Start(std::size_t ranges) override {
        contexts_.clear();
        for (std::size_t i = 0; i < ranges; ++i) {
            Evp_Context ctx(EVP_MD_CTX_new());
            if (!ctx || md_ == nullptr || EVP_DigestInit_ex(ctx.get(), md_, nullptr) != 1)
                return false;
            contexts_.push_back(std::move(ctx));
        }
        return true;
    }
    void Add(std::size_t range, const std::uint8_t* bytes, std::size_t count) override {
        EVP_DigestUpdate(contexts_[range].get(), bytes, count);
    }
    std::string Finish(std::size_t range) override {
        std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(contexts_[range].get(), digest.data(), &size) != 1)
            return {};
        return Hex(digest.data(), size);
    }

  private:
    const EVP_MD* md_;
    std::vector<Evp_Context> contexts_;
};

struct Block {
    AlignedBuffer buffer;
    std::uint64_t offset = 0;
    std::size_t count = 0;
    int pending = 0; // hashers still working on it
};

} // namespace

Result<std::vector<Hashes>> Hash_Ranges(const Image& image, std::span<const HashRange> ranges,
                                        const ByteOverlay* overlay, const CancelFlag* cancel,
                                        const Progress& progress) {
    if (!image.isOpen())
        return Status::Fail("Nessuna immagine aperta");
    const std::int64_t size = image.size();
    if (size < 0)
        return Status::Fail("Impossibile conoscere la dimensione dell'immagine");
    std::uint64_t begin = ranges.empty() ? 0 : UINT64_MAX;
    std::uint64_t end = 0;
    for (const HashRange& r : ranges) {
        if (r.offset > std::uint64_t(size) || r.length > std::uint64_t(size) - r.offset)
            return Status::Fail("Intervallo oltre la fine del file (byte " +
                                std::to_string(r.offset) + ", " + std::to_string(r.length) +
                                " byte)");
        begin = std::min(begin, r.offset);
        end = std::max(end, r.offset + r.length);
    }
    begin = std::min(begin, end);

    Crc_Hasher crc;
    Evp_Hasher md5(EVP_md5());
    Evp_Hasher sha1(EVP_sha1());
    const std::array<Hasher*, 3> hashers{&crc, &md5, &sha1};
    for (Hasher* h : hashers)
        if (!h->Start(ranges.size()))
            return Status::Fail("Impossibile preparare il calcolo degli hash (libcrypto)");

    std::vector<Block> blocks(kHashBlocksInFlight);
    try {
        for (Block& b : blocks)
            b.buffer = AlignedBuffer(kHashBlockBytes);
    } catch (const std::bad_alloc&) {
        return Status::Fail("Memoria insufficiente per calcolare gli hash");
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t filled = 0; // blocks handed to the hashers so far
    bool over = false;        // no more blocks will come

    auto work = [&](Hasher& hasher) {
        for (std::uint64_t k = 0;; ++k) {
            Block* block = nullptr;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return filled > k || over; });
                if (filled <= k)
                    return;
                block = &blocks[k % blocks.size()];
            }
            const std::uint64_t blockEnd = block->offset + block->count;
            for (std::size_t r = 0; r < ranges.size(); ++r) {
                const std::uint64_t from = std::max(block->offset, ranges[r].offset);
                const std::uint64_t to = std::min(blockEnd, ranges[r].offset + ranges[r].length);
                if (from < to)
                    hasher.Add(r, block->buffer.data() + (from - block->offset),
                               std::size_t(to - from));
            }
            std::lock_guard lock(mutex);
            if (--block->pending == 0)
                changed.notify_all();
        }
    };

    std::vector<std::thread> threads;
    Status failure;
    try {
        for (Hasher* h : hashers)
            threads.emplace_back(work, std::ref(*h));
    } catch (const std::system_error&) {
        failure = Status::Fail("Impossibile avviare il calcolo degli hash");
    }

    image.Expect_Sequential_Reads();
    for (std::uint64_t at = begin, k = 0; failure && at < end; at += kHashBlockBytes, ++k) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            failure = Status::Fail("Calcolo degli hash interrotto");
            break;
        }
        Block& block = blocks[k % blocks.size()];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return block.pending == 0; });
        }
        block.offset = at;
        block.count = std::size_t(std::min<std::uint64_t>(kHashBlockBytes, end - at));
        if (Status read = image.Read_Block(at, block.buffer.data(), block.count); !read) {
            failure = read;
            break;
        }
        if (overlay)
            if (Status over = (*overlay)(at, block.buffer.data(), block.count); !over) {
                failure = over;
                break;
            }
        {
            std::lock_guard lock(mutex);
            block.pending = int(threads.size());
            ++filled;
            changed.notify_all();
        }
        if (progress)
            progress(at + block.count - begin, end - begin);
    }
    {
        std::lock_guard lock(mutex);
        over = true;
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    if (!failure)
        return failure;

    std::vector<Hashes> out(ranges.size());
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        out[r] = {crc.Finish(r), md5.Finish(r), sha1.Finish(r)};
        if (out[r].md5.empty() || out[r].sha1.empty())
            return Status::Fail("Calcolo degli hash non riuscito (libcrypto)");
    }
    return out;
}

Result<Hashes> Hash_Image(const Image& image, const ByteOverlay* overlay,
                          const CancelFlag* cancel) {
    const std::int64_t size = image.size();
    if (size < 0)
        return Status::Fail(image.isOpen() ? "Impossibile conoscere la dimensione dell'immagine"
                                           : "Nessuna immagine aperta");
    const HashRange whole{0, std::uint64_t(size)};
    auto hashed = Hash_Ranges(image, std::span(&whole, 1), overlay, cancel);
    if (!hashed)
        return hashed.status();
    return hashed->front();
}

Result<Hashes> Hash_File(const std::string& path, const CancelFlag* cancel) {
    Image file;
    if (Status opened = file.Open_Image(path, OpenMode::MustExist, Access::ReadOnly); !opened)
        return opened;
    return Hash_Image(file, nullptr, cancel);
}

Hashes Hash_Bytes(std::span<const std::uint8_t> bytes) {
    Crc_Hasher crc;
    Evp_Hasher md5(EVP_md5());
    Evp_Hasher sha1(EVP_sha1());
    Hashes out;
    const std::array<Hasher*, 3> hashers{&crc, &md5, &sha1};
    const std::array<std::string*, 3> into{&out.crc32, &out.md5, &out.sha1};
    for (std::size_t i = 0; i < hashers.size(); ++i) {
        if (!hashers[i]->Start(1))
            continue;
        hashers[i]->Add(0, bytes.data(), bytes.size());
        *into[i] = hashers[i]->Finish(0);
    }
    return out;
}

} // namespace vt
