// verify --hashes, --original and --dat, and images named through a CUE sheet: the hashes against
// md5sum, sha1sum and gzip's CRC-32 of the same bytes, saves that touch only the data track.

#include "cli_harness.h"

#include "hashes.h"
#include "image.h"
#include "palette.h"
#include "sample.h"
#include "sector.h"

#include <array>
#include <cstdio>
#include <fstream>

#include <malloc.h>
#include <sys/resource.h>

namespace clitest {
namespace {

constexpr std::size_t kSector = 2352; // bytes of a raw sector
const std::vector<std::string> kPalette{"0",    "--kit", "1",    "FF7F", "1F00", "E003",
                                        "007C", "0000",  "FF7F", "1F00", "E003", "007C",
                                        "0000", "FF7F",  "1F00", "E003", "007C", "0000"};

std::string Shell_Out(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    ::pclose(pipe);
    return out;
}

// "crc32: …\nmd5: …\nsha1: …\n" of bytes, from tools that are not ours.
std::string Independent(const Bytes& bytes) {
    TempDir dir;
    const std::string path = dir.file("slice");
    Write_File(path, bytes);
    const std::string gz = Shell_Out("gzip -c '" + path + "'");
    if (gz.size() < 8)
        return "no gzip";
    std::uint32_t crc = 0;
    for (int i = 3; i >= 0; --i)
        crc = crc << 8 | std::uint8_t(gz[gz.size() - 8 + std::size_t(i)]);
    char crcText[9];
    std::snprintf(crcText, sizeof crcText, "%08x", crc);
    return "crc32: " + std::string(crcText) +
           "\nmd5: " + Shell_Out("md5sum '" + path + "'").substr(0, 32) +
           "\nsha1: " + Shell_Out("sha1sum '" + path + "'").substr(0, 40) + "\n";
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + std::ptrdiff_t(from),
                 bytes.begin() + std::ptrdiff_t(from + count));
}

// The lines of `out` after "damaged: …", the hashes and what follows them.
std::string After_Sectors(const std::string& out) {
    const std::size_t at = out.find("damaged: ");
    return at == std::string::npos ? "" : out.substr(out.find('\n', at) + 1);
}

RunResult Ok(const std::vector<std::string>& args) {
    RunResult r = Run_Cli(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return r;
}

Bytes Noise(std::size_t count, std::uint64_t seed) {
    Bytes out(count);
    for (std::uint8_t& b : out) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        b = std::uint8_t(seed >> 56);
    }
    return out;
}

class ProofTest : public ::testing::Test {
  protected:
    void SetUp() override { Ok({"sample", image}); }
    RunResult Save(const std::string& target) {
        std::vector<std::string> args{"set-palette", target};
        args.insert(args.end(), kPalette.begin(), kPalette.end());
        return Ok(args);
    }
    TempDir dir;
    std::string image = dir.file("Calcio (Track 1).bin");
};

TEST_F(ProofTest, HashesAreThoseOfOtherToolsAndTheExitCodeStaysVerifys) {
    const RunResult plain = Ok({"verify", image, "--hashes"});
    EXPECT_EQ(After_Sectors(plain.out), Independent(Read_File(image)));

    const RunResult json = Ok({"verify", image, "--hashes", "--json"});
    const std::string sha1 = Shell_Out("sha1sum '" + image + "'").substr(0, 40);
    EXPECT_NE(json.out.find(",\"original\":false,\"hashes\":{\"crc32\":\""), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"sha1\":\"" + sha1 + "\"}}\n"), std::string::npos) << json.out;

    Bytes damaged = Read_File(image);
    damaged[5 * kSector + 100] ^= 1;
    Write_File(image, damaged);
    const RunResult bad = Run_Cli({"verify", image, "--hashes"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(After_Sectors(bad.out), Independent(damaged));
}

TEST_F(ProofTest, OriginalIsTheImageBeforeItsFirstSave) {
    const Bytes before = Read_File(image);
    Save(image);
    Ok({"set-classes", image, "10", "Bianco", "Nero"});
    const Bytes after = Read_File(image);
    ASSERT_NE(after, before);
    EXPECT_EQ(After_Sectors(Ok({"verify", image, "--original"}).out), Independent(before));
    EXPECT_EQ(After_Sectors(Ok({"verify", image, "--hashes"}).out), Independent(after));
    EXPECT_EQ(Read_File(image), after); // nothing written
    EXPECT_NE(Ok({"verify", image, "--original", "--json"}).out.find("\"original\":true"),
              std::string::npos);
}

TEST_F(ProofTest, DatNamesTheMatchingEntryOnlyAndTheOriginalStillMatches) {
    const std::string sha1 = Shell_Out("sha1sum '" + image + "'").substr(0, 40);
    std::string upper = sha1;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string dat = dir.file("redump.dat");
    Write_File(dat, "<?xml version=\"1.0\"?>\n<datafile>\n"
                    "<game name=\"Calcio (Europe)\"><rom name=\"Calcio (Europe).bin\" size=\"" +
                        std::to_string(Read_File(image).size()) + "\" sha1=\"" + upper +
                        "\"/></game>\n"
                        "<game name=\"Calcio (Japan)\"><rom name=\"Calcio (Japan).bin\" size=\"1\" "
                        "sha1=\"" +
                        sha1 + "\"/></game>\n</datafile>\n");
    const std::string match = "dat: Calcio (Europe) (Calcio (Europe).bin)\n";
    EXPECT_NE(Ok({"verify", image, "--dat", dat}).out.find(match), std::string::npos);
    Save(image);
    const RunResult none = Ok({"verify", image, "--dat", dat});
    EXPECT_NE(none.out.find("dat: nessuna corrispondenza\n"), std::string::npos) << none.out;
    EXPECT_EQ(none.out.find("Calcio (Japan)"), std::string::npos);
    EXPECT_NE(Ok({"verify", image, "--dat", dat, "--original"}).out.find(match), std::string::npos);
    const RunResult json = Ok({"verify", image, "--dat", dat, "--original", "--json"});
    EXPECT_NE(
        json.out.find("\"dat\":[{\"game\":\"Calcio (Europe)\",\"rom\":\"Calcio (Europe).bin\"}]"),
        std::string::npos)
        << json.out;

    const RunResult wrong = Run_Cli({"verify", image, "--dat", image});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("non è un file DAT"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.out, "");
}

TEST_F(ProofTest, OneFileSheetKeepsItsAudioTrackAsItIs) {
    const std::size_t dataBytes = Read_File(image).size();
    Bytes disc = Read_File(image);
    const Bytes audio = Noise(300 * kSector, 7);
    disc.insert(disc.end(), audio.begin(), audio.end());
    Write_File(image, disc);
    const std::size_t dataSectors = dataBytes / kSector; // 1200: 00:16:00
    ASSERT_EQ(dataSectors, 1200u);
    const std::string cue = dir.file("Calcio.cue");
    const std::string sheet = "FILE \"calcio (track 1).BIN\" BINARY\n" // another case
                              "  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 00 00:16:00\n    INDEX 01 00:18:00\n";
    Write_File(cue, sheet);

    EXPECT_EQ(Ok({"teams", cue}).out, Ok({"teams", image}).out);
    Save(cue);
    const Bytes saved = Read_File(image);
    EXPECT_EQ(Slice(saved, dataBytes, audio.size()), audio);
    EXPECT_NE(Slice(saved, 0, dataBytes), Slice(disc, 0, dataBytes));
    EXPECT_EQ(Read_File(cue), Bytes(sheet.begin(), sheet.end()));
    EXPECT_TRUE(fs::exists(image + ".journal"));

    const RunResult hashes = Ok({"verify", cue, "--hashes"});
    EXPECT_EQ(After_Sectors(hashes.out), Independent(saved) + "track 1: calcio (track 1).BIN\n" +
                                             Independent(Slice(saved, 0, dataBytes)) +
                                             "track 2: calcio (track 1).BIN\n" +
                                             Independent(audio) + "cue: Calcio.cue\n" +
                                             Independent(Bytes(sheet.begin(), sheet.end())));
    const RunResult original = Ok({"verify", cue, "--original"});
    EXPECT_NE(original.out.find("track 1: calcio (track 1).BIN\n" +
                                Independent(Slice(disc, 0, dataBytes))),
              std::string::npos);

    // A patch that reaches into the audio track writes nothing at all.
    Bytes other = saved;
    other[100] ^= 0xFF;
    other[dataBytes + 10] ^= 0xFF;
    Write_File(dir.file("other.bin"), other);
    Ok({"make-patch", image, dir.file("other.bin"), dir.file("p.ppf")});
    const RunResult refused = Run_Cli({"apply-patch", cue, dir.file("p.ppf"), "--write-as-is"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("fuori dalla traccia dati: nulla è stato scritto"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Read_File(image), saved);
    EXPECT_EQ(Ok({"history", cue}).out, Ok({"history", image}).out);
}

TEST_F(ProofTest, ThreeFileSheetSavesIntoTheDataTrackFileOnly) {
    const Bytes track2 = Noise(150 * kSector, 2), track3 = Noise(75 * kSector + 4, 3);
    Write_File(dir.file("Calcio (Track 2).bin"), track2);
    Write_File(dir.file("Calcio (Track 3).bin"), track3);
    const std::string cue = dir.file("Calcio.cue");
    const std::string sheet =
        "FILE \"Calcio (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
        "FILE \"Calcio (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:02:00\n"
        "FILE \"Calcio (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n";
    Write_File(cue, sheet);
    const Bytes before = Read_File(image);

    Save(cue);
    const Bytes after = Read_File(image);
    EXPECT_NE(after, before);
    EXPECT_EQ(Read_File(dir.file("Calcio (Track 2).bin")), track2);
    EXPECT_EQ(Read_File(dir.file("Calcio (Track 3).bin")), track3);
    EXPECT_EQ(Read_File(cue), Bytes(sheet.begin(), sheet.end()));

    const std::string expected = Independent(after) + "track 1: Calcio (Track 1).bin\n" +
                                 Independent(after) + "track 2: Calcio (Track 2).bin\n" +
                                 Independent(track2) + "track 3: Calcio (Track 3).bin\n" +
                                 Independent(track3) + "cue: Calcio.cue\n" +
                                 Independent(Bytes(sheet.begin(), sheet.end()));
    EXPECT_EQ(After_Sectors(Ok({"verify", cue, "--hashes"}).out), expected);
    const RunResult json = Ok({"verify", cue, "--hashes", "--json"});
    EXPECT_NE(json.out.find("\"tracks\":[{\"track\":1,\"file\":\"Calcio (Track 1).bin\",\"crc32\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"track\":3,\"file\":\"Calcio (Track 3).bin\""), std::string::npos);
    EXPECT_NE(json.out.find("],\"cue\":{\"file\":\"Calcio.cue\""), std::string::npos);

    // A patch through the sheet may not take the place of the data track's file.
    const RunResult inPlace = Run_Cli({"export-patch", cue, image});
    EXPECT_EQ(inPlace.code, 1);
    EXPECT_NE(inPlace.err.find("sostituirebbe l'immagine"), std::string::npos) << inPlace.err;
    EXPECT_EQ(Read_File(image), after);
    // make-patch reads the data track's files the sheets name.
    Write_File(dir.file("before.bin"), before);
    const RunResult made = Ok({"make-patch", dir.file("before.bin"), cue, dir.file("made.ppf")});
    EXPECT_NE(made.out.find(" byte diversi in "), std::string::npos);
    EXPECT_EQ(made.out.find("\t0 byte"), std::string::npos) << made.out;

    Ok({"export-patch", cue, "--sidecar"});
    EXPECT_TRUE(fs::exists(dir.file("Calcio.ppf"))); // named after the sheet

    Ok({"undo", cue});
    EXPECT_EQ(Read_File(image), before);
}

TEST_F(ProofTest, SidecarRoundTripIsByteForByte) {
    const std::string dump = dir.file("Calcio (Europe) v1.1.bin");
    fs::rename(image, dump);
    const Bytes original = Read_File(dump);
    Save(dump);
    Ok({"set-classes", dump, "10", "Bianco", "Nero"});
    const Bytes edited = Read_File(dump);
    ASSERT_NE(edited, original);

    const std::string sidecar = dir.file("Calcio (Europe) v1.1.ppf");
    const RunResult made = Ok({"export-patch", dump, "--sidecar", "--restore"});
    EXPECT_EQ(made.out.substr(0, sidecar.size() + 1), sidecar + "\t");
    EXPECT_NE(made.out.find("\nrestored: "), std::string::npos) << made.out;
    EXPECT_EQ(Read_File(dump), original);
    EXPECT_EQ(After_Sectors(Ok({"verify", dump, "--original"}).out),
              After_Sectors(Ok({"verify", dump, "--hashes"}).out));
    const Bytes patch = Read_File(sidecar);
    ASSERT_GT(patch.size(), 60u);
    EXPECT_EQ(std::string(patch.begin(), patch.begin() + 5), "PPF30");

    // The user's own patch beside the dump stays unless --force.
    const RunResult again = Run_Cli({"export-patch", dump, "--sidecar"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("esiste già"), std::string::npos) << again.err;
    EXPECT_EQ(Read_File(sidecar), patch);

    Ok({"apply-patch", dump, sidecar});
    EXPECT_EQ(Read_File(dump), edited);
    Ok({"undo", dump, "--steps", "2"}); // the apply, then the restore
    EXPECT_EQ(Read_File(dump), edited);

    EXPECT_EQ(Run_Cli({"export-patch", dump}).code, 2);
    EXPECT_EQ(Run_Cli({"export-patch", dump, dir.file("x.ppf"), "--sidecar"}).code, 2);
    EXPECT_EQ(Run_Cli({"export-patch", dump, dir.file("x.ppf"), "--restore"}).code, 2);
}

// After a save of every sector, what reads the image as it was goes through the journal window
// by window: memory does not grow with the bytes saved (it once held them all).
TEST(OriginalBytes, AreReadInBoundedMemoryAfterALargeSave) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memory figures mean nothing under ASan";
#endif
    constexpr std::uint64_t kSectors = 40'000; // every one saved whole: 94 MB
    constexpr std::uint64_t kSaved = kSectors * kSector;
    TempDir dir;
    const std::string image = dir.file("big.bin");
    ASSERT_TRUE(vt::Make_Sample_Image(image, kSectors));
    {
        // One check byte wrong in every sector (the last byte of its EDC).
        std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
        for (std::uint64_t s = 0; s < kSectors; ++s) {
            char byte = 0;
            file.seekg(std::streamoff(s * kSector + kSector - 1));
            file.get(byte);
            file.seekp(std::streamoff(s * kSector + kSector - 1));
            file.put(char(~byte));
        }
        ASSERT_TRUE(file.flush());
    }
    // The repair and an edit are saved here, so that only the readers below count as children;
    // what this process keeps of them would be counted in each child it forks.
    vt::Hashes before;
    {
        vt::Image opened;
        ASSERT_TRUE(opened.Open_Image(image, vt::OpenMode::MustExist));
        const auto hashed = vt::Hash_Image(opened);
        ASSERT_TRUE(hashed) << hashed.error();
        before = *hashed;
        const vt::RepairReport repaired = vt::Repair_Image(opened, false);
        ASSERT_TRUE(repaired.status) << repaired.status.error;
        ASSERT_EQ(repaired.repaired.size(), kSectors);
        ASSERT_TRUE(vt::Save_Kit_Palette(opened, 3, 1, std::string(60, '7')));
    }
    ::malloc_trim(0);
    ASSERT_GT(fs::file_size(image + ".journal"), kSaved);

    EXPECT_EQ(After_Sectors(Ok({"verify", image, "--original"}).out),
              "crc32: " + before.crc32 + "\nmd5: " + before.md5 + "\nsha1: " + before.sha1 + "\n");
    const RunResult sidecar = Ok({"export-patch", image, "--sidecar"});
    EXPECT_NE(sidecar.out.find("big.ppf\t"), std::string::npos) << sidecar.out;
    EXPECT_NE(Ok({"restore", image, "3"}).out, "");
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(std::uint64_t(usage.ru_maxrss), kSaved / 2 / 1024) << "KiB at most";
}

TEST_F(ProofTest, RepairListsFirstAndMendsOnlyTheChosenSectors) {
    Bytes damaged = Read_File(image);
    for (const std::size_t s : {3u, 1000u, 1100u})
        damaged[s * kSector + 100] ^= 1;
    Write_File(image, damaged);

    const RunResult chosen = Ok({"repair", image, "--sectors", "1100,3"});
    EXPECT_EQ(chosen.out, "repaired: 3 1100\n");
    EXPECT_EQ(chosen.err, "");
    EXPECT_NE(Run_Cli({"verify", image}).out.find("damaged: 1000\n"), std::string::npos);

    // A sector that is not damaged, or past the end, fails the whole list.
    const Bytes before = Read_File(image);
    for (const std::string list : {"1000,5", "1000,99999"}) {
        const RunResult refused = Run_Cli({"repair", image, "--sectors", list});
        EXPECT_EQ(refused.code, 1) << list;
        EXPECT_NE(refused.err.find("nulla è stato scritto"), std::string::npos) << refused.err;
        EXPECT_EQ(Read_File(image), before) << list;
    }
    EXPECT_EQ(Run_Cli({"repair", image, "--sectors", "3,,4"}).code, 2);

    const RunResult all = Ok({"repair", image});
    EXPECT_EQ(all.out, "repaired: 1000\n");
    EXPECT_NE(all.err.find("Attenzione: settori danneggiati: 1000. "), std::string::npos);
    EXPECT_NE(all.err.find("protezione dalla copia"), std::string::npos) << all.err;
    Ok({"undo", image, "--steps", "2"});
    EXPECT_EQ(Read_File(image), damaged);
}

TEST_F(ProofTest, SheetsThatCannotBeUsedAreRefusedBeforeAnythingIsRead) {
    const std::string cue = dir.file("bad.cue");
    Write_File(cue, "FILE \"Calcio (Track 2).bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                    "    INDEX 01 00:00:00\n");
    const RunResult missing = Run_Cli({"teams", cue});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("rimanda a un file che non c'è: \"Calcio (Track 2).bin\""),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(Run_Cli({"sample", dir.file("new.cue")}).code, 2);
    EXPECT_FALSE(fs::exists(dir.file("new.cue")));
}

} // namespace
} // namespace clitest
