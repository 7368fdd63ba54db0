// The name of the patch beside an image: the last extension replaced, whatever the dots before.

#include "sidecar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vt {
namespace {

class SidecarName : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(SidecarName, ReplacesTheLastExtension) {
    EXPECT_EQ(Sidecar_Path(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SidecarName,
    ::testing::Values(std::pair{"Calcio (Europe) v1.1.bin", "Calcio (Europe) v1.1.ppf"},
                      std::pair{"/dumps/Calcio.cue", "/dumps/Calcio.ppf"},
                      std::pair{"dir.v2/disc", "dir.v2/disc.ppf"},
                      std::pair{"disc.IMG", "disc.ppf"}, std::pair{".hidden", ".hidden.ppf"}));

} // namespace
} // namespace vt
