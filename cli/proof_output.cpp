#include "proof_output.h"

#include "output.h"

namespace vt::cli {
namespace {

std::string Hash_Lines(const Hashes& h) {
    return "crc32: " + h.crc32 + "\nmd5: " + h.md5 + "\nsha1: " + h.sha1 + "\n";
}

std::string Part_Text(const ProofPart& part, bool withDat) {
    std::string out = Hash_Lines(part.hashes);
    if (withDat)
        for (const std::string& line : Dat_Lines(part.matches))
            out += line + "\n";
    return out;
}

std::string Hashes_Json(const Hashes& h) {
    return "{\"crc32\":\"" + h.crc32 + "\",\"md5\":\"" + h.md5 + "\",\"sha1\":\"" + h.sha1 + "\"}";
}

std::string Matches_Json(const ProofPart& part) {
    std::string out = "[";
    for (const DatRom* rom : part.matches) {
        if (out.size() > 1)
            out += ",";
        out += "{\"game\":" + Json_String(rom->game) + ",\"rom\":" + Json_String(rom->name) + "}";
    }
    return out + "]";
}

// "file", the three hashes as members of their own, and "dat" when asked.
std::string Part_Members(const ProofPart& part, bool withDat) {
    std::string out = "\"file\":" + Json_String(part.file) + ",\"crc32\":\"" + part.hashes.crc32 +
                      "\",\"md5\":\"" + part.hashes.md5 + "\",\"sha1\":\"" + part.hashes.sha1 +
                      "\"";
    if (withDat)
        out += ",\"dat\":" + Matches_Json(part);
    return out;
}

} // namespace

int Proof_Args(const ParsedArgs& args, Proof_Request& request) {
    request.original = args.has("--original");
    request.wanted = args.has("--hashes") || request.original || args.has("--dat");
    if (!args.has("--dat"))
        return kExitOk;
    auto dat = Read_Dat(args.value("--dat"));
    if (!dat)
        return Fail(kExitFailed, dat.error());
    request.dat = std::move(dat).value();
    return kExitOk;
}

std::string Proof_Text(const ImageProof& proof, bool withDat) {
    std::string out = Part_Text(proof.image, withDat);
    for (const ProofPart& t : proof.tracks)
        out += "track " + std::to_string(t.track) + ": " + t.file + "\n" + Part_Text(t, withDat);
    if (proof.sheet)
        out += "cue: " + proof.sheet->file + "\n" + Part_Text(*proof.sheet, withDat);
    return out;
}

std::string Proof_Json(const ImageProof& proof, bool withDat) {
    std::string out = ",\"original\":" + std::string(proof.original ? "true" : "false") +
                      ",\"hashes\":" + Hashes_Json(proof.image.hashes);
    if (withDat)
        out += ",\"dat\":" + Matches_Json(proof.image);
    if (!proof.sheet)
        return out;
    out += ",\"tracks\":[";
    for (std::size_t i = 0; i < proof.tracks.size(); ++i)
        out += std::string(i ? "," : "") + "{\"track\":" + std::to_string(proof.tracks[i].track) +
               "," + Part_Members(proof.tracks[i], withDat) + "}";
    out += "],\"cue\":{" + Part_Members(*proof.sheet, withDat) + "}";
    return out;
}

} // namespace vt::cli
