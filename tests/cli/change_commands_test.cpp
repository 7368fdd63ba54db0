// diff: what changes between two images, in the game's terms.

#include "cli_harness.h"

namespace clitest {
namespace {

using ChangeCommands = CliTest;

TEST_F(ChangeCommands, DiffNamesEachChangeByTeamThenCounts) {
    Fixture other = fixture;
    other.At(Kit_Pos(10, 1) + 2) = 0x1F; // Italy, kit 1, slot 2
    other.At(Kit_Pos(10, 1) + 3) = 0x00;
    other.At(Away_Pos(10)) = 0xE0; // Celeste
    other.At(Away_Pos(10) + 1) = 0x7F;
    other.At(kTeamRows[10].offset + 1) = 0x6E; // ITALY -> OTALY
    other.At(100 * 2352 + 2351) ^= 0xFF;       // a byte in a sector's ECC
    const std::string b = dir.file("b.bin");
    other.Save(b);

    const RunResult r = Run_Cli({"diff", image, b});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string expected = "Italy\n"
                                 "  1^ Divisa, colore 2: " +
                                 F().Kit_Text(10, 1).substr(4, 4) +
                                 " -> 1F00\n"
                                 "  classe AWAY: " +
                                 F().Class_Name(Away_Pos(10)) +
                                 " -> Celeste\n"
                                 "  nome (lista 2d): \"ITALY\" -> \"OTALY\"\n"
                                 "  nome (lista 3d): \"ITALY\" -> \"OTALY\"\n"
                                 "modifiche: 4 (colori 1, classi 1, nomi 2)\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    // The fixture's sectors are random bytes, not valid sectors: no check bytes to tell apart.
    EXPECT_NE(r.out.find("altri byte cambiati: 1 (settori 100)\n"), std::string::npos) << r.out;

    const RunResult json = Run_Cli({"diff", image, b, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(
        json.out.rfind("{\"format\":null,\"description\":null,\"state\":null,\"changes\":[", 0), 0u)
        << json.out;
    EXPECT_NE(json.out.find("{\"kind\":\"palette\",\"team\":10,\"name\":\"Italy\",\"kit\":1,"
                            "\"slot\":2,\"old\":\"" +
                            F().Kit_Text(10, 1).substr(4, 4) + "\",\"new\":\"1F00\"}"),
              std::string::npos);
    EXPECT_NE(json.out.find("{\"kind\":\"name\",\"team\":10,\"list\":\"3d\",\"old\":\"ITALY\","
                            "\"new\":\"OTALY\"}"),
              std::string::npos);
    EXPECT_NE(json.out.find("\"other\":{\"bytes\":1,\"sectors\":[100]}}"), std::string::npos);
}

TEST_F(ChangeCommands, DiffOfImagesOfOtherSizesIsBadUsage) {
    Bytes shorter = F().bytes();
    shorter.pop_back();
    const std::string b = dir.file("short.bin");
    Write_File(b, shorter);
    const RunResult r = Run_Cli({"diff", image, b});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("stessa dimensione"), std::string::npos) << r.err;
    EXPECT_EQ(Run_Cli({"diff", image, image}).out.find("modifiche: 0"), 0u);
}

} // namespace
} // namespace clitest
