// CUE sheets: track ranges in one file and in a file per track, names found in another case, and
// each sheet refused with its own message.

#include "testfiles.h"

#include "cue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vt::test {
namespace {

constexpr std::uint64_t kS = kSectorSize;

class CueTest : public ::testing::Test {
  protected:
    std::string Sheet(const std::string& text, const std::string& name = "disc.cue") {
        Write_File(dir.file(name), text);
        return dir.file(name);
    }
    void File(const std::string& name, std::uint64_t bytes) {
        Write_File(dir.file(name), Bytes(bytes, 0));
    }
    TempDir dir;
};

TEST_F(CueTest, OneFileTracksRunFromIndexZeroOrOneAndPregapIsNotInTheFile) {
    File("disc.bin", 200 * kS);
    const auto cue = Read_Cue(Sheet("\xEF\xBB\xBFREM a comment\r\n"
                                    "FILE \"disc.bin\" BINARY\r\n"
                                    "  TRACK 01 MODE2/2352\r\n"
                                    "    INDEX 01 00:00:00\r\n"
                                    "  TRACK 02 AUDIO\r\n"
                                    "    INDEX 00 00:01:25\r\n" // frame 100
                                    "    INDEX 01 00:01:50\r\n"
                                    "  TRACK 03 AUDIO\r\n"
                                    "    PREGAP 00:02:00\r\n"
                                    "    INDEX 01 00:02:00\r\n")); // frame 150
    ASSERT_TRUE(cue.ok()) << cue.error();
    ASSERT_EQ(cue->tracks.size(), 3u);
    EXPECT_EQ(cue->dataFile().path, std::filesystem::canonical(dir.file("disc.bin")).string());
    EXPECT_EQ(cue->dataTrack, 0u);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected{
        {0, 100 * kS}, {100 * kS, 50 * kS}, {150 * kS, 50 * kS}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cue->tracks[i].offset, expected[i].first) << "track " << i + 1;
        EXPECT_EQ(cue->tracks[i].length, expected[i].second) << "track " << i + 1;
    }
    EXPECT_EQ(cue->tracks[2].pregap, 150u);
}

TEST_F(CueTest, AFilePerTrackAndNamesInAnotherCase) {
    File("Game (Track 1).bin", 30 * kS);
    File("game (track 2).bin", 20 * kS + 588); // audio need not be whole sectors
    File("Game (Track 3).bin", 10 * kS);
    const auto cue = Read_Cue(Sheet("FILE \"Game (Track 1).bin\" BINARY\n"
                                    "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                    "FILE \"Game (Track 2).BIN\" BINARY\n"
                                    "  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                                    "    INDEX 01 00:02:00\n"
                                    "FILE Game (Track 3).bin BINARY\n" // unquoted, with blanks
                                    "  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"));
    ASSERT_TRUE(cue.ok()) << cue.error();
    ASSERT_EQ(cue->files.size(), 3u);
    EXPECT_EQ(std::filesystem::path(cue->files[1].path).filename(), "game (track 2).bin");
    EXPECT_EQ(cue->files[2].name, "Game (Track 3).bin");
    for (const CueTrack& t : cue->tracks) {
        EXPECT_EQ(t.offset, 0u);
        EXPECT_EQ(t.length, cue->files[t.file].size);
    }
}

TEST_F(CueTest, FirstDataTrackAfterAudioIsTheOneRead) {
    File("a.wav", 1000);
    File("d.bin", 4 * kS);
    const auto cue = Read_Cue(Sheet("FILE a.wav WAVE\nTRACK 1 AUDIO\nINDEX 1 0:0:0\n"
                                    "FILE d.bin BINARY\nTRACK 2 MODE2/2352\nINDEX 1 0:0:0\n"));
    ASSERT_TRUE(cue.ok()) << cue.error();
    EXPECT_EQ(cue->data().number, 2);
    EXPECT_EQ(cue->dataFile().name, "d.bin");
}

struct Refusal {
    std::string name;
    std::string sheet;
    std::string says;
};
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class CueRefusal : public CueTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CueRefusal, SaysWhy) {
    File("ok.bin", 10 * kS);
    File("odd.bin", 10 * kS + 1);
    File("a.wav", 100);
    std::filesystem::create_directory(dir.file("sub"));
    Write_File(dir.path().parent_path() / (dir.path().filename().string() + "-outside.bin"),
               Bytes(kS, 0));
    std::filesystem::create_symlink(dir.path().parent_path() /
                                        (dir.path().filename().string() + "-outside.bin"),
                                    dir.file("link.bin"));
    const auto cue = Read_Cue(Sheet(GetParam().sheet));
    std::filesystem::remove(dir.path().parent_path() /
                            (dir.path().filename().string() + "-outside.bin"));
    ASSERT_FALSE(cue.ok());
    EXPECT_NE(cue.error().find(GetParam().says), std::string::npos) << cue.error();
}

const std::string kTrack = "\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n";

INSTANTIATE_TEST_SUITE_P(
    Sheets, CueRefusal,
    ::testing::Values(
        Refusal{"ParentFolder", "FILE \"../ok.bin\" BINARY" + kTrack, "fuori dalla sua cartella"},
        Refusal{"Absolute", "FILE \"/etc/passwd\" BINARY" + kTrack, "fuori dalla sua cartella"},
        Refusal{"Backslashes", "FILE \"..\\ok.bin\" BINARY" + kTrack, "fuori dalla sua cartella"},
        Refusal{"SymlinkOut", "FILE \"link.bin\" BINARY" + kTrack, "fuori dalla sua cartella"},
        Refusal{"Missing", "FILE \"gone.bin\" BINARY" + kTrack, "che non c'è"},
        Refusal{"Folder", "FILE \"sub\" BINARY" + kTrack, "non è un file regolare"},
        Refusal{"NotWholeSectors", "FILE \"odd.bin\" BINARY" + kTrack, "settori interi da 2352"},
        Refusal{"CookedMode1", "FILE ok.bin BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n",
                "MODE1/2048"},
        Refusal{"CookedMode2", "FILE ok.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
                "MODE2/2336"},
        Refusal{"DataInWave", "FILE a.wav WAVE" + kTrack, "WAVE"},
        Refusal{"DataInMotorola", "FILE ok.bin MOTOROLA" + kTrack, "MOTOROLA"},
        Refusal{"NoDataTrack", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
                "non ha una traccia dati"},
        Refusal{"TrackBeforeFile", "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", "TRACK prima"},
        Refusal{"NoIndex01", "FILE ok.bin BINARY\nTRACK 01 MODE2/2352\n", "INDEX 01"},
        Refusal{"BadTime", "FILE ok.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:60:00\n",
                "riga 3"},
        Refusal{"UnknownMode", "FILE ok.bin BINARY\nTRACK 01 MODE9/1\nINDEX 01 00:00:00\n",
                "MODE9/1"},
        Refusal{"TracksOutOfOrder",
                "FILE ok.bin BINARY" + kTrack + "TRACK 01 AUDIO\nINDEX 01 00:01:00\n",
                "fuori ordine"},
        Refusal{"TrackPastTheEnd",
                "FILE ok.bin BINARY" + kTrack + "TRACK 02 AUDIO\nINDEX 01 01:00:00\n",
                "oltre la fine"},
        Refusal{"NoTracks", "REM nothing\n", "nessuna traccia"},
        Refusal{"Binary", std::string("FILE ok.bin BINARY\0\n", 20), "non è testo"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CueTest, ImagePathsResolveThroughASheetOnly) {
    File("disc.bin", 2 * kS);
    const std::string sheet = Sheet("FILE disc.bin BINARY" + kTrack, "Disc.CUE");
    const auto target = Resolve_Image_Path(sheet);
    ASSERT_TRUE(target.ok()) << target.error();
    EXPECT_EQ(target->path, std::filesystem::canonical(dir.file("disc.bin")).string());
    ASSERT_TRUE(target->cue.has_value());
    const auto plain = Resolve_Image_Path(dir.file("disc.bin"));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->path, dir.file("disc.bin"));
    EXPECT_FALSE(plain->cue.has_value());

    const auto unreadable = Read_Cue(dir.file("none.cue"));
    ASSERT_FALSE(unreadable.ok());
    EXPECT_NE(unreadable.error().find("Impossibile leggere il foglio CUE"), std::string::npos);
}

} // namespace
} // namespace vt::test
