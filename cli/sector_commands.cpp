#include "commands.h"

#include "common.h"
#include "output.h"
#include "proof_output.h"

#include "cue.h"
#include "image.h"
#include "journal.h"
#include "palette.h"
#include "proof.h"
#include "sample.h"
#include "sector.h"
#include "sectorrepair.h"
#include "teams.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace vt::cli {
namespace {

std::string Json_Numbers(const std::vector<std::uint64_t>& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(numbers[i]);
    }
    return out + "]";
}

// Smallest sample that holds every position the editor uses (the last palette block's end).
std::uint64_t Min_Sample_Sectors() {
    const ImagePos lastPos = Palette_Block_Pos(kTeams2D - 1) + kPaletteStep - 1;
    return static_cast<std::uint64_t>(lastPos - 1) / kSectorSize + 1;
}

// "12,345,1000": sector numbers from 0; nullopt for anything else.
std::optional<std::vector<std::uint64_t>> Sector_List_Arg(const std::string& text) {
    std::vector<std::uint64_t> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (item.empty() || ec != std::errc() || end != item.data() + item.size())
            return std::nullopt;
        out.push_back(value);
        at = comma + 1;
    }
    return out;
}

} // namespace

int Cmd_Sample(const ParsedArgs& args) {
    const std::string& path = args.positional[0];
    if (Is_Cue_Path(path)) // a sheet is never written, and would name another file
        return Fail(kExitUsage, "L'immagine di esempio non può essere un foglio CUE: " + path);
    std::uint64_t sectors = kSampleSectors;
    if (args.has("--sectors")) {
        const auto n = Parse_Count(args.value("--sectors"));
        if (!n || *n < Min_Sample_Sectors() || *n > kMaxSampleSectors)
            return Fail(kExitUsage, "Numero di settori non valido: \"" + args.value("--sectors") +
                                        "\" (da " + std::to_string(Min_Sample_Sectors()) + " a " +
                                        std::to_string(kMaxSampleSectors) + ")");
        sectors = *n;
    }
    const bool force = args.has("--force");
    std::error_code ec;
    const bool exists =
        std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
        !ec;
    if (!force && exists)
        return Fail(kExitFailed,
                    "Il file " + path + " esiste già: nulla scritto (--force per sostituirlo)");
    // An editor still writing into the old file would lose every later save without knowing.
    Image old;
    if (exists && std::filesystem::is_regular_file(path, ec)) {
        const Status opened = old.Open_Image(path, OpenMode::MustExist, Access::ReadOnly);
        if (!opened && opened.kind != Failure::InUse)
            return Fail(kExitFailed, opened.error);
        if (!opened || !old.Lock_Exclusive())
            return Fail(kExitFailed, "Accesso negato, Immagine CD già aperta\n\"" + path +
                                         "\" è in uso da un altro programma");
    }
    const Status made = Make_Sample_Image(path, sectors, force);
    if (!made)
        return Fail(kExitFailed,
                    "Impossibile creare l'immagine di esempio " + path + ": " + made.error);
    // The journal of the image that was there speaks of bytes that are gone.
    if (const Status removed = Remove_Journal(path); !removed)
        return Fail(kExitFailed, removed.error);
    return kExitOk;
}

int Cmd_Verify(const ParsedArgs& args) {
    Proof_Request asked;
    if (int rc = Proof_Args(args, asked))
        return rc;
    Image image;
    std::optional<CueSheet> sheet;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly, &sheet))
        return rc;
    // The hashes take a pass of reads of their own beside the sector check.
    CancelFlag stopProof{false};
    std::optional<ProgressLine> progress;
    progress.emplace("verifica");
    // The line shows the pass that is furthest behind.
    std::atomic<std::uint64_t> checked{0}, hashed{asked.wanted ? 0u : UINT64_MAX};
    const auto show = [&](std::atomic<std::uint64_t>& mine, std::uint64_t done,
                          std::uint64_t total) {
        mine = done;
        progress->Update(std::min(checked.load(), hashed.load()), total);
    };
    const auto prove = [&] {
        return Prove_Image(
            image, sheet ? &*sheet : nullptr, asked.original, asked.dat ? &*asked.dat : nullptr,
            &stopProof,
            [&](std::uint64_t done, std::uint64_t total) { show(hashed, done, total); });
    };
    std::future<Result<ImageProof>> proving;
    if (asked.wanted)
        proving = std::async(std::launch::async, prove);
    struct Stop_Proof {
        CancelFlag& stop;
        ~Stop_Proof() { stop = true; }
    } stopOnReturn{stopProof};
    const VerifyReport report =
        Verify_Image(image, asked.wanted ? kCheckThreadsBesideHashes : 0,
                     [&](std::uint64_t done, std::uint64_t total) { show(checked, done, total); });
    if (!report.status)
        return Fail(kExitFailed, "Verifica non riuscita: " + report.status.error);
    std::optional<ImageProof> proof;
    if (proving.valid()) {
        Result<ImageProof> proved = proving.get();
        if (!proved)
            return Fail(kExitFailed, "Calcolo degli hash non riuscito: " + proved.error());
        proof = std::move(proved).value();
    }
    progress->Finish(static_cast<std::uint64_t>(std::max<std::int64_t>(image.size(), 0)));
    progress.reset(); // its line ends before the report
    const bool withDat = asked.dat.has_value();

    std::string out;
    if (args.has("--json")) {
        out = "{\"sectors\":" + std::to_string(report.sectors) +
              ",\"mode1\":" + std::to_string(report.mode1) +
              ",\"mode2_form1\":" + std::to_string(report.form1) +
              ",\"mode2_form2\":" + std::to_string(report.form2) +
              ",\"no_sync\":" + std::to_string(report.noSync) +
              ",\"no_edc\":" + std::to_string(report.noEdc) +
              ",\"trailing_bytes\":" + std::to_string(report.trailingBytes) +
              ",\"damaged\":" + Json_Numbers(report.damaged) +
              (proof ? Proof_Json(*proof, withDat) : std::string()) + "}\n";
    } else {
        out = "mode1: " + std::to_string(report.mode1) + "\n" +
              "mode2-form1: " + std::to_string(report.form1) + "\n" +
              "mode2-form2: " + std::to_string(report.form2) + "\n" +
              "no-sync: " + std::to_string(report.noSync) + "\n" +
              "no-edc: " + std::to_string(report.noEdc) + "\n" +
              "damaged: " + Sector_List(report.damaged) + "\n";
        if (proof)
            out += Proof_Text(*proof, withDat);
        if (report.trailingBytes)
            Fail(kExitOk, "Attenzione: " + std::to_string(report.trailingBytes) +
                              " byte dopo l'ultimo settore intero non sono stati controllati");
    }
    if (int rc = Emit(out))
        return rc;
    return report.damaged.empty() ? kExitOk : kExitFailed;
}

int Cmd_Repair(const ParsedArgs& args) {
    const bool dryRun = args.has("--dry-run");
    const auto options = Save_Options_Arg(args);
    if (!options)
        return kExitUsage;
    std::vector<std::uint64_t> chosen;
    if (args.has("--sectors")) {
        const auto list = Sector_List_Arg(args.value("--sectors"));
        if (!list)
            return Fail(kExitUsage, "Elenco di settori non valido: \"" + args.value("--sectors") +
                                        "\" (numeri da 0, separati da virgole)");
        chosen = *list;
    }
    Image image;
    if (int rc =
            Open_Checked(args.positional[0], image, dryRun ? Access::ReadOnly : Access::ReadWrite))
        return rc;
    if (!args.has("--sectors")) {
        ProgressLine progress("controllo");
        const VerifyReport verified =
            Verify_Image(image, 0, [&](std::uint64_t done, std::uint64_t total) {
                progress.Update(done, total);
            });
        if (!verified.status)
            return Fail(kExitFailed, "Riparazione non riuscita: " + verified.status.error);
        progress.Finish(static_cast<std::uint64_t>(std::max<std::int64_t>(image.size(), 0)));
        chosen = verified.damaged;
        // The list and the warning come before anything is written.
        constexpr std::size_t kWarnedSectors = 20; // the warning names the first ones
        const std::vector<std::uint64_t> first(
            chosen.begin(),
            chosen.begin() + std::ptrdiff_t(std::min(chosen.size(), kWarnedSectors)));
        const std::string more = chosen.size() > first.size()
                                     ? " e altri " + std::to_string(chosen.size() - first.size())
                                     : "";
        if (!chosen.empty())
            Warn("settori danneggiati: " + Sector_List(first) + more +
                 ". Alcuni dischi hanno settori non validi di proposito (protezione dalla "
                 "copia): riparali solo se non lo sono, o scegli quali con --sectors ELENCO");
    }
    const RepairReport report = Repair_Sectors(image, chosen, dryRun, *options);
    if (!report.status)
        return Fail(kExitFailed, "Riparazione non riuscita: " + report.status.error);
    return Emit(std::string(dryRun ? "would repair: " : "repaired: ") +
                Sector_List(report.repaired) + "\n");
}

} // namespace vt::cli
