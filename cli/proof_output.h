#pragma once
// What verify adds with --hashes, --original and --dat: the request and its text and JSON.

#include "args.h"

#include "dat.h"
#include "proof.h"

#include <optional>
#include <string>

namespace vt::cli {

struct Proof_Request {
    bool wanted = false;   // --hashes, or implied by --original and --dat
    bool original = false; // --original
    std::optional<Dat> dat;
};

// Reads the request from verify's options, the DAT included; gives kExitOk or the exit code
// after the message.
int Proof_Args(const ParsedArgs& args, Proof_Request& request);
// Lines "crc32: …", "md5: …", "sha1: …" (and "dat: …") for the image, then for each track
// ("track N: FILE") and the sheet ("cue: FILE").
std::string Proof_Text(const ImageProof& proof, bool withDat);
// Members to add to verify's JSON object, each after a comma: "original", "hashes", "dat",
// "tracks", "cue".
std::string Proof_Json(const ImageProof& proof, bool withDat);

} // namespace vt::cli
