/*
 * Exports the image's journaled changes as a patch beside it and, on request, puts the original
 * bytes back. Make_Sidecar exports first and restores after, so a failed export returns before the
 * restore touches the image. Restore_Original gathers its runs completely before its single save,
 * so a failure while reading leaves nothing half restored.
 */
#include "sidecar.h"

#include "fileio.h"
#include "journal.h"

#include <filesystem>

namespace vt {

std::string Sidecar_Path(const std::string& named) {
    std::filesystem::path path(named);
    path.replace_extension(".ppf");
    return path.string();
}

bool Sidecar_Exists(const std::string& named) {
    std::error_code ec;
    // The link itself is examined, so a dangling link counts as a file in the way. So does a path
    // whose status cannot be read, since its type is then not `not_found`.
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
        // Looked up after the failure just to choose the message; keeping the file is the export's
        // task, through Existing::Keep.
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
    auto original = Original_Bytes(image);
    if (!original)
        return original.status();
    std::vector<ByteRun> runs;
    Restored restored;
    const std::int64_t size = image.size();
    for (auto& [offset, old] : *original) {
        // A negative size is tested first because the cast would make it huge. The sum is also the
        // 1-based position of the last byte: 4 bytes at offset 100 end at position 104.
        if (size < 0 || offset + old.size() > std::uint64_t(size))
            return Nothing_Written(
                Status::Fail("L'immagine è più corta di quando è stata salvata: la posizione " +
                             std::to_string(offset + old.size()) + " non c'è più"));
        const ReadResult now = image.Read_Bytes(ImagePos(offset + 1), old.size());
        if (!now.status)
            return Nothing_Written(now.status);
        // Counts differing bytes, while a run is written whole: 2 changed bytes in a run of 8 add
        // 2 here and write 8.
        for (std::size_t i = 0; i < old.size(); ++i)
            restored.bytes += now.bytes[i] != old[i];
        if (now.bytes != old)
            runs.push_back({ImagePos(offset + 1), old});
    }
    if (runs.empty())
        return restored;
    SaveOptions raw = options;
    raw.raw = true; // the original's own check bytes come back with it
    if (Status saved = Save_Runs(image, runs, {"Ripristino dell'originale"}, raw); !saved)
        return saved;
    return restored;
}

} // namespace vt
