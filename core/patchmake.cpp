#include "patchmake.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>

namespace vt {

namespace {

constexpr std::size_t kOutFlush = 1 << 20; // bytes of patch gathered before each write

} // namespace

OpenedSource Open_Source(const std::string& path) {
    OpenedSource opened;
    InputFile in = Open_Input(path);
    if (in.fault == InputFile::Fault::CannotOpen) {
        opened.unreadable = true;
        opened.status = System_Failure("Impossibile aprire " + Quoted(path), in.error);
        return opened;
    }
    opened.fd = std::make_shared<Fd>(std::move(in.fd));
    if (in.fault != InputFile::Fault::None) {
        opened.status = Status::Fail(Quoted(path) + " non è un file");
        return opened;
    }
    opened.source.size = in.size;
    opened.source.read = [keep = opened.fd, path](std::uint64_t offset, std::uint8_t* into,
                                                  std::size_t count) {
        const std::int64_t got = Read_At(keep->get(), into, count, offset);
        if (got < 0)
            return System_Failure("Lettura non riuscita di " + Quoted(path), errno);
        if (std::size_t(got) != count)
            return Status::Fail(Quoted(path) + " si è accorciato durante la lettura");
        return Status::Ok();
    };
    return opened;
}

PatchOutput Check_Patch_Output(const std::string& original, std::uint64_t originalSize,
                               const std::string& modified, std::uint64_t modifiedSize,
                               const std::string& out) {
    PatchOutput checked;
    if (originalSize != modifiedSize) {
        checked.sizesDiffer = true;
        checked.status = Status::Fail(
            "Le due immagini hanno dimensioni diverse (" + std::to_string(originalSize) + " e " +
            std::to_string(modifiedSize) + " byte): nessuna patch scritta");
        return checked;
    }
    checked.kept = Image_Files(original);
    for (KeptFile& k : Image_Files(modified))
        checked.kept.push_back(std::move(k));
    if (const OutputTarget target = Check_Output(out, checked.kept); !target.status)
        checked.status =
            target.kept && (target.kept->path == original || target.kept->path == modified)
                ? Status::Fail("La patch " + Quoted(out) +
                               " sostituirebbe una delle due immagini: nessuna patch scritta")
                : target.status;
    return checked;
}

Status Write_Patch_To(const PatchFormatInfo& format, const ByteSource& original,
                      const ByteSource& modified, int fd) {
    Bytes pending;
    const Status made = format.write(original, modified, [&](std::span<const std::uint8_t> b) {
        pending.insert(pending.end(), b.begin(), b.end());
        if (pending.size() < kOutFlush)
            return Status::Ok();
        const Status written = Write_All(fd, pending.data(), pending.size());
        pending.clear();
        return written;
    });
    if (!made)
        return made;
    return Write_All(fd, pending.data(), pending.size());
}

MadeFormatPatch Make_Format_Patch(const std::string& original, const std::string& modified,
                                  const std::string& out, const PatchFormatInfo* format,
                                  const MakePatchOptions& options) {
    MadeFormatPatch made;
    if (format && format->format == PatchFormat::Ppf) {
        const MadePatch ppf = Make_Patch(original, modified, out, options);
        made.status = ppf.status;
        made.sizesDiffer = ppf.sizesDiffer;
        made.bytes = ppf.bytes;
        return made;
    }
    const OpenedSource a = Open_Source(original);
    if (!a.status) {
        made.status = a.status;
        return made;
    }
    const OpenedSource b = Open_Source(modified);
    if (!b.status) {
        made.status = b.status;
        return made;
    }
    PatchOutput checked = Check_Patch_Output(original, a.source.size, modified, b.source.size, out);
    if (!checked.status) {
        made.status = checked.status;
        made.sizesDiffer = checked.sizesDiffer;
        return made;
    }
    const std::vector<KeptFile>& kept = checked.kept;
    if (!format) {
        made.unknownFormat = true;
        made.status = Status::Fail("Formato della patch sconosciuto per " + Quoted(out));
        return made;
    }
    made.status = Write_File_Safely(out, Existing::Replace, kept, [&](int fd) {
        return Write_Patch_To(*format, a.source, b.source, fd);
    });
    if (made.status) {
        struct stat st {};
        if (::stat(out.c_str(), &st) == 0)
            made.bytes = std::uint64_t(st.st_size);
    } else {
        made.status = Nothing_Written(made.status);
    }
    return made;
}

} // namespace vt
