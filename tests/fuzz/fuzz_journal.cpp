// The journal reader: any bytes as an image's journal (header, base, records, tail) give a
// history or a failure with a sentence; recovery, undo and redo never change the image's size
// and never fail hard.

#include "fuzz_target.h"

#include "journal.h"
#include "sample.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A sample image in a folder of its own, made once; put back before each input.
struct Place {
    std::string image;
    std::vector<std::uint8_t> bytes;
    Place() {
        // In memory where there is a tmpfs: every save flushes.
        std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        folder += "/vt-fuzz-journal-XXXXXX";
        if (!::mkdtemp(folder.data()))
            std::abort();
        image = folder + "/i.bin";
        if (!vt::Make_Sample_Image(image, vt::kMinSampleSectors))
            std::abort();
        std::ifstream in(image, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~Place() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(image).parent_path(), ec);
    }
};

void Put(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Place place;
    Put(place.image, place.bytes.data(), place.bytes.size());
    const std::string journal = place.image + ".journal";
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(place.image).parent_path()))
        if (entry.path() != place.image)
            std::filesystem::remove(entry.path());
    Put(journal, data, size);

    {
        vt::Image reader;
        vt::fuzz::Require(
            reader.Open_Image(place.image, vt::OpenMode::MustExist, vt::Access::ReadOnly).ok);
        vt::Check_Journal(reader);
        const auto history = vt::History(reader);
        vt::fuzz::Require(history.ok() || !history.error().empty());
        const auto original = vt::Original_Image(reader);
        vt::fuzz::Require(original.ok() || !original.error().empty());
        // Every stretch's bytes, read where the index says they lie.
        if (original)
            for (const vt::OriginalImage::Stretch& st : original->stretches()) {
                std::array<std::uint8_t, 256> piece{};
                const std::size_t n = std::size_t(std::min<std::uint64_t>(st.length, piece.size()));
                const vt::Status read = original->Overlay(st.offset, piece.data(), n);
                vt::fuzz::Require(read.ok || !read.error.empty());
            }
    }
    vt::Image image;
    vt::fuzz::Require(image.Open_Image(place.image, vt::OpenMode::MustExist).ok);
    const auto told = vt::Resolve_Unfinished(image);
    vt::fuzz::Require(told.ok() || !told.error().empty());
    for (const bool undo : {true, false, true}) {
        const auto done = undo ? vt::Undo(image, 2) : vt::Redo(image, 1);
        vt::fuzz::Require(done.ok() || !done.error().empty());
    }
    vt::fuzz::Require(std::filesystem::file_size(place.image) == place.bytes.size());
    return 0;
}
