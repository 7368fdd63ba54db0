#include "sidecar.h"

#include "journal.h"

#include <filesystem>

namespace vt {

std::string Sidecar_Path(const std::string& named) {
    std::filesystem::path path(named);
    path.replace_extension(".ppf");
    return path.string();
}

Result<Patch> Sidecar_Patch(const Image& image) {
    auto made = Patch_From_Journal(image);
    if (!made)
        return made.status();
    Patch patch = std::move(made).value();
    patch.hasUndo = false;
    for (PatchRecord& r : patch.records)
        r.undo.clear();
    return patch;
}

Result<Restored> Restore_Original(Image& image, const SaveOptions& options) {
    auto original = Original_Bytes(image);
    if (!original)
        return original.status();
    std::vector<ByteRun> runs;
    Restored restored;
    const std::int64_t size = image.size();
    for (auto& [offset, old] : *original) {
        if (size < 0 || offset + old.size() > std::uint64_t(size))
            return Nothing_Written(
                Status::Fail("L'immagine è più corta di quando è stata salvata: la posizione " +
                             std::to_string(offset + old.size()) + " non c'è più"));
        const ReadResult now = image.Read_Bytes(ImagePos(offset + 1), old.size());
        if (!now.status)
            return Nothing_Written(now.status);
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
