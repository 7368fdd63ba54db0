#include "proof.h"

#include "journal.h"

#include <filesystem>

namespace vt {
namespace {

// The whole of `file` and each of `tracks` (of that file) from one pass of reads; a track that
// is the whole file is hashed once.
Result<std::vector<ProofPart>> Hash_File_Tracks(const Image& file, std::span<const CueTrack> tracks,
                                                const ByteOverlay* overlay,
                                                const CancelFlag* cancel,
                                                const Progress& progress = {}) {
    const std::int64_t size = file.size();
    if (size < 0)
        return Status::Fail("Impossibile conoscere la dimensione di " + file.path());
    std::vector<HashRange> ranges{{0, std::uint64_t(size)}};
    std::vector<std::size_t> rangeOf;
    for (const CueTrack& t : tracks) {
        if (t.offset == 0 && t.length == std::uint64_t(size)) {
            rangeOf.push_back(0);
        } else {
            rangeOf.push_back(ranges.size());
            ranges.push_back({t.offset, t.length});
        }
    }
    auto hashed = Hash_Ranges(file, ranges, overlay, cancel, progress);
    if (!hashed)
        return hashed.status();
    std::vector<ProofPart> parts(tracks.size() + 1);
    parts[0].size = std::uint64_t(size);
    parts[0].hashes = (*hashed)[0];
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        parts[i + 1].track = tracks[i].number;
        parts[i + 1].size = ranges[rangeOf[i]].length;
        parts[i + 1].hashes = (*hashed)[rangeOf[i]];
    }
    return parts;
}

} // namespace

Result<ImageProof> Prove_Image(const Image& image, const CueSheet* sheet, bool original,
                               const Dat* dat, const CancelFlag* cancel, const Progress& progress) {
    ImageProof proof;
    proof.original = original;
    const auto unread = [](const Status& status) {
        return Status::Fail("Impossibile leggere i byte originali dal registro: " + status.error);
    };
    ByteOverlay overlay;
    if (original) {
        auto index = Original_Image(image);
        if (!index)
            return unread(index.status());
        overlay = [index = std::move(index).value(),
                   unread](std::uint64_t offset, std::uint8_t* block, std::size_t count) -> Status {
            if (Status read = index.Overlay(offset, block, count); !read)
                return unread(read);
            return Status::Ok();
        };
    }
    const auto match = [&](ProofPart& part) {
        if (dat)
            part.matches = Match_Dat(*dat, part.size, part.hashes);
    };

    if (!sheet) {
        auto whole = Hash_File_Tracks(image, {}, original ? &overlay : nullptr, cancel, progress);
        if (!whole)
            return whole.status();
        proof.image = std::move(whole).value()[0];
        proof.image.file = std::filesystem::path(image.path()).filename().string();
        match(proof.image);
        return proof;
    }

    // Tracks sharing a file follow each other, so each file is read once, in the sheet's order.
    for (std::size_t first = 0; first < sheet->tracks.size();) {
        const std::size_t f = sheet->tracks[first].file;
        std::size_t last = first;
        while (last < sheet->tracks.size() && sheet->tracks[last].file == f)
            ++last;
        const CueFile& file = sheet->files[f];
        const bool data = f == sheet->data().file;
        Image other;
        if (!data) {
            if (Status opened = other.Open_Image(file.path, OpenMode::MustExist, Access::ReadOnly);
                !opened)
                return opened;
        }
        auto parts = Hash_File_Tracks(
            data ? image : other, std::span(sheet->tracks).subspan(first, last - first),
            data && original ? &overlay : nullptr, cancel, data ? progress : Progress());
        if (!parts)
            return Status::Fail("\"" + file.name + "\": " + parts.error());
        for (std::size_t i = 0; i < parts->size(); ++i) {
            ProofPart part = (*parts)[i];
            part.file = file.name;
            match(part);
            if (i > 0)
                proof.tracks.push_back(std::move(part));
            else if (data && proof.image.file.empty())
                proof.image = std::move(part);
        }
        first = last;
    }
    auto cue = Hash_File(sheet->path, cancel);
    if (!cue)
        return Status::Fail("Il foglio CUE: " + cue.error());
    ProofPart part;
    part.file = std::filesystem::path(sheet->path).filename().string();
    std::error_code ec;
    part.size = std::filesystem::file_size(sheet->path, ec);
    part.hashes = *cue;
    match(part);
    proof.sheet = std::move(part);
    return proof;
}

} // namespace vt
