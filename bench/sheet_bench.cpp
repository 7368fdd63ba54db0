// Rendering the picture of every team's kits (86 teams, 172 kits) as the overview exports it.
// Usage: sheet_bench [IMAGE] [RATIO]; builds the sample image there when it is missing (default
// /tmp/vt_sheet_bench.bin) and renders at RATIO device pixels per logical pixel (default 1).
// Prints the first rendering (the kit art is drawn into layers then) and the median of the rest.

#include "benchimage.h"

#include <sheet.h>

#include <image.h>
#include <sample.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 21;
constexpr double kMilli = 1e3;

template <typename F> double Milliseconds(F&& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * kMilli;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string path = argc > 1 ? argv[1] : "/tmp/vt_sheet_bench.bin";
    const qreal ratio = argc > 2 ? std::strtod(argv[2], nullptr) : 1.0;
    vt::Image image;
    if (!bench::Open_Sample(image, path))
        return 1;
    std::vector<vt::ui::SheetTeam> teams;
    const double read = Milliseconds([&] {
        auto read = vt::ui::Read_Sheet_Teams(image);
        if (!read) {
            std::fprintf(stderr, "%s\n", read.error().c_str());
            std::exit(1);
        }
        teams = std::move(read).value();
    });

    QImage sheet;
    const double first = Milliseconds([&] { sheet = vt::ui::Render_Sheet(teams, ratio); });
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(Milliseconds([&] { sheet = vt::ui::Render_Sheet(teams, ratio); }));
    std::sort(times.begin(), times.end());

    std::printf("image             %s\n", path.c_str());
    std::printf("picture           %d x %d pixels, %zu teams, %zu kits, ratio %.2g\n",
                sheet.width(), sheet.height(), teams.size(), 2 * teams.size(), ratio);
    std::printf("reading teams     %8.2f ms\n", read);
    std::printf("first rendering   %8.2f ms  (kit art drawn into layers)\n", first);
    std::printf("rendering median  %8.2f ms  (min %.2f, max %.2f, %d runs)\n",
                times[times.size() / 2], times.front(), times.back(), kRuns);
    return 0;
}
