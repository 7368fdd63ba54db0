/*
 * Writes the journaled changes of an image as a PPF next to the name the user gave, and takes the
 * image back to the original bytes that Original_Image indexes. Make_Sidecar exports first and
 * restores second, so the patch is made while the image still holds its changes. Restore_Original
 * goes over the stretches twice: a comparing pass that writes nothing and flags the stretches that
 * differ, then a save whose callback supplies the flagged ones.
 */
#include "sidecar.h"

#include "fileio.h"
#include "journal.h"

#include <algorithm>
#include <filesystem>

namespace vt {

namespace {
// 4 MiB: longer stretches are compared in several windows, which bounds both buffers.
constexpr std::size_t kRestoreWindowBytes = 4 << 20; // bytes compared at once
}

std::string Sidecar_Path(const std::string& named) {
    std::filesystem::path path(named);
    path.replace_extension(".ppf");
    return path.string();
}

bool Sidecar_Exists(const std::string& named) {
    // symlink_status looks at a link itself, so a dangling link counts as a file in the way. With
    // `ec` it doesn't throw on a file system error.
    std::error_code ec;
    return std::filesystem::symlink_status(Sidecar_Path(named), ec).type() !=
           std::filesystem::file_type::not_found;
}

Result<SidecarOutcome> Make_Sidecar(Image& image, const std::string& named,
                                    ExportPatchOptions options, bool replace, bool restore) {
    SidecarOutcome outcome;
    options.undo = false;
    options.format = PatchFormat::Ppf; // what emulators read beside a dump
    options.existing = replace ? Existing::Replace : Existing::Keep;
    const std::string path = Sidecar_Path(named);
    outcome.exported = Export_Patch(image, options, [&] { return path; });
    if (!outcome.exported.status) {
        // Looked at after the export failed, only to choose the text; with `replace`, the export's
        // own error is passed on.
        if (!replace && Sidecar_Exists(named))
            return Status::Fail("Il file " + Quoted(path) + " esiste già: nessuna patch scritta");
        return outcome.exported.status;
    }
    if (restore) {
        auto restored = Restore_Original(image);
        if (!restored)
            return Status::Fail(
                "Patch " + Quoted(path) +
                " scritta, ma l'immagine non è tornata all'originale: " + restored.error());
        outcome.restored = *restored;
    }
    return outcome;
}

Result<Restored> Restore_Original(Image& image, const SaveOptions& options) {
    auto index = Original_Image(image);
    if (!index)
        return index.status();
    const OriginalImage& original = *index;
    const auto& stretches = original.stretches();
    Restored restored;
    const std::int64_t size = image.size();
    // First what the image would get back, window by window: a stretch that differs anywhere
    // goes back whole, as it was saved.
    std::vector<bool> differs(stretches.size());
    Bytes old;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        const OriginalImage::Stretch& st = stretches[k];
        // The sign is tested before the cast: a negative size made unsigned would pass as a huge
        // one.
        if (size < 0 || st.offset + st.length > std::uint64_t(size))
            return Nothing_Written(
                Status::Fail("L'immagine è più corta di quando è stata salvata: la posizione " +
                             std::to_string(st.offset + st.length) + " non c'è più"));
        // A 10 MiB stretch takes windows of 4, 4 and 2 MiB.
        for (std::uint64_t at = st.offset; at < st.offset + st.length;) {
            const std::size_t n = std::size_t(
                std::min<std::uint64_t>(kRestoreWindowBytes, st.offset + st.length - at));
            const ReadResult now = image.Read_Bytes(ImagePos(at + 1), n);
            if (!now.status)
                return Nothing_Written(now.status);
            old.resize(n);
            if (Status read = original.Overlay(at, old.data(), n); !read)
                return Nothing_Written(read);
            for (std::size_t i = 0; i < n; ++i)
                restored.bytes += now.bytes[i] != old[i];
            // The flag stays set once any window of the stretch differs, whatever later windows
            // hold.
            differs[k] = differs[k] || now.bytes != old;
            at += n;
        }
    }
    if (restored.bytes == 0)
        return restored;
    const RunSource source = [&](std::uint64_t begin,
                                 std::uint64_t end) -> Result<std::vector<ByteRun>> {
        std::vector<ByteRun> inside;
        // Stretches are sorted and disjoint: their ends are sorted too.
        const auto first = std::partition_point(
            stretches.begin(), stretches.end(),
            [&](const OriginalImage::Stretch& st) { return st.offset + st.length <= begin; });
        // Stretches are cut to the range asked for: one at offset 100 of length 200, asked for 150
        // to 250, gives a run of 100 bytes at position 151.
        for (auto k = std::size_t(first - stretches.begin());
             k < stretches.size() && stretches[k].offset < end; ++k) {
            const OriginalImage::Stretch& st = stretches[k];
            const std::uint64_t from = std::max(begin, st.offset);
            const std::uint64_t to = std::min(end, st.offset + st.length);
            if (!differs[k] || from >= to)
                continue;
            ByteRun run{ImagePos(from + 1), Bytes(std::size_t(to - from))};
            // Read from the index again rather than kept from the comparison, so only the asked
            // range is in memory.
            if (Status read = original.Overlay(from, run.bytes.data(), run.bytes.size()); !read)
                return read;
            inside.push_back(std::move(run));
        }
        return inside;
    };
    SaveOptions raw = options;
    raw.raw = true; // the original's own check bytes come back with it
    if (Status saved = Save_Runs(image, source, {"Ripristino dell'originale"}, raw); !saved)
        return saved;
    // Counts differing bytes, not written ones: a 16-byte stretch with 3 changed bytes is written
    // whole and counts 3.
    return restored;
}

} // namespace vt
