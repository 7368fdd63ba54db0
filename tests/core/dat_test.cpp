// Logiqx XML DATs: the roms of <game> and <machine>, matching by size and SHA-1 or by CRC-32 and
// MD5 in any case of hex, and the documents refused (entities, other roots, broken XML).

#include "testfiles.h"

#include "dat.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::test {
namespace {

const std::string kDat = R"xml(<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
  <header><name>Test - CD images</name><description>x</description></header>
  <game name="Calcio (Europe)">
    <category>Games</category>
    <rom name="Calcio (Europe).cue" size="98" crc="0BADF00D" md5="00000000000000000000000000000000" sha1="1111111111111111111111111111111111111111"/>
    <rom name="Calcio (Europe).bin" size="3" crc="352441C2" md5="900150983CD24FB0D6963F7D28E17F72" sha1="A9993E364706816ABA3E25717850C26C9CD0D89D"/>
  </game>
  <machine name="Calcio (Japan)">
    <rom name="Calcio (Japan).bin" size="999" crc="352441c2" md5="900150983cd24fb0d6963f7d28e17f72" sha1="zz"/>
  </machine>
  <game name="Other"><rom name="o.bin" size="3" sha1="a9993e364706816aba3e25717850c26c9cd0d89e"/></game>
  <rom name="outside any game" size="3" sha1="a9993e364706816aba3e25717850c26c9cd0d89d"/>
</datafile>
)xml";

const Hashes kAbc{"352441c2", "900150983cd24fb0d6963f7d28e17f72",
                  "a9993e364706816aba3e25717850c26c9cd0d89d"};

Result<Dat> Parse(const std::string& text) {
    return Parse_Dat(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Dat, ReadsRomsOfGamesAndMachines) {
    const auto dat = Parse(kDat);
    ASSERT_TRUE(dat.ok()) << dat.error();
    EXPECT_EQ(dat->name, "Test - CD images");
    ASSERT_EQ(dat->roms.size(), 4u); // the rom outside a game is no entry
    EXPECT_EQ(dat->roms[1].game, "Calcio (Europe)");
    EXPECT_EQ(dat->roms[1].name, "Calcio (Europe).bin");
    EXPECT_EQ(dat->roms[1].size, 3u);
    EXPECT_EQ(dat->roms[1].sha1, kAbc.sha1); // lower case
    EXPECT_EQ(dat->roms[2].game, "Calcio (Japan)");
    EXPECT_EQ(dat->roms[2].sha1, ""); // not 40 hex digits
}

TEST(Dat, MatchesBySizeAndSha1OrByCrcAndMd5) {
    const auto dat = Parse(kDat);
    ASSERT_TRUE(dat.ok()) << dat.error();
    const auto matches = Match_Dat(*dat, 3, kAbc);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0]->name, "Calcio (Europe).bin"); // size and sha1
    EXPECT_EQ(matches[1]->name, "Calcio (Japan).bin");  // crc32 and md5, whatever the size
    EXPECT_EQ(Dat_Lines(matches),
              (std::vector<std::string>{"dat: Calcio (Europe) (Calcio (Europe).bin)",
                                        "dat: Calcio (Japan) (Calcio (Japan).bin)"}));

    // The same sha1 with another size, and a crc32 alone, match nothing.
    const Hashes sha1Only{"00000000", "", kAbc.sha1};
    EXPECT_TRUE(Match_Dat(*dat, 4, sha1Only).empty());
    const Hashes crcOnly{kAbc.crc32, "ffffffffffffffffffffffffffffffff", ""};
    EXPECT_TRUE(Match_Dat(*dat, 3, crcOnly).empty());
    EXPECT_EQ(Dat_Lines({}), std::vector<std::string>{"dat: nessuna corrispondenza"});
}

struct Refusal {
    std::string name;
    std::string xml;
    std::string says;
};
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class DatRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(DatRefusal, IsAFailureThatSaysWhy) {
    const auto dat = Parse(GetParam().xml);
    ASSERT_FALSE(dat.ok());
    EXPECT_NE(dat.error().find(GetParam().says), std::string::npos) << dat.error();
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DatRefusal,
    ::testing::Values(
        Refusal{"NotXml", "PPF30 not a dat", "non è un file DAT valido"},
        Refusal{"Empty", "", "non è un file DAT"},
        Refusal{"OtherRoot", "<softwarelist><game name='a'/></softwarelist>", "<softwarelist>"},
        Refusal{"Truncated", "<datafile><game name='a'><rom name='b'", "riga 1"},
        Refusal{"InternalEntities",
                "<!DOCTYPE d [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;'>]>"
                "<datafile><game name='&b;'/></datafile>",
                "entità"},
        Refusal{"ExternalEntity",
                "<!DOCTYPE d [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><datafile><game "
                "name='g'><rom name='&x;'/></game></datafile>",
                "entità"},
        Refusal{"DeepNesting",
                std::string("<datafile>") +
                    [] {
                        std::string s;
                        for (int i = 0; i < 100; ++i)
                            s += "<a>";
                        return s;
                    }(),
                "annidati"},
        // A long name copied into each of many roms would take far more memory than the file.
        Refusal{"NameRepeatedByRoms",
                "<datafile><game name='" + std::string(4000, 'G') + "'>" +
                    [] {
                        std::string roms;
                        for (int i = 0; i < 40000; ++i)
                            roms += "<rom/>";
                        return roms;
                    }() +
                    "</game></datafile>",
                "troppo testo"}),
    [](const auto& info) { return info.param.name; });

TEST(Dat, FileThatCannotBeReadIsToldFromOneThatIsNoDat) {
    TempDir dir;
    const auto missing = Read_Dat(dir.file("none.dat"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("Impossibile leggere il file DAT"), std::string::npos);
    const auto folder = Read_Dat(dir.path().string());
    ASSERT_FALSE(folder.ok());
    EXPECT_NE(folder.error().find("non è un file regolare"), std::string::npos);
    Write_File(dir.file("kit.dat"), "PS_ITALY\n1F00 E003\n");
    const auto wrong = Read_Dat(dir.file("kit.dat"));
    ASSERT_FALSE(wrong.ok());
    EXPECT_NE(wrong.error().find("non è un file DAT"), std::string::npos) << wrong.error();
    Write_File(dir.file("good.dat"), kDat);
    const auto good = Read_Dat(dir.file("good.dat"));
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(good->roms.size(), 4u);
}

} // namespace
} // namespace vt::test
