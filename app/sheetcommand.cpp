#include "sheetcommand.h"

#include <sheet.h>

#include <cue.h>
#include <fileio.h>
#include <image.h>
#include <journal.h>
#include <palette.h>
#include <teams.h>

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <string>

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

int Fail(const std::string& text) {
    std::fprintf(stderr, "velmora-tinto: %s\n", text.c_str());
    return kFailed;
}

} // namespace

int Sheet_Command(int argc, char* argv[], const QString& out, const QString& imageArg,
                  const std::function<int()>& argumentFault) {
    // Nothing is shown, so no display is needed unless a platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const int fault = argumentFault())
        return fault;
    if (imageArg.isEmpty()) {
        std::fputs("Uso: velmora-tinto --sheet USCITA.png IMMAGINE\n", stderr);
        return kUsageError;
    }
    // A CUE sheet names its data track's file.
    const vt::Result<vt::ImageTarget> target =
        vt::Resolve_Image_Path(QFile::encodeName(imageArg).toStdString());
    if (!target)
        return Fail(target.error());
    const std::string imagePath = target->path;
    vt::Image image;
    if (const vt::Status opened =
            image.Open_Image(imagePath, vt::OpenMode::MustExist, vt::Access::ReadOnly);
        !opened)
        return Fail(opened.error);
    // Drawn read-only as the image stands; an unfinished save (resolved by the next writing open)
    // or a journal that cannot be used is told.
    if (const vt::JournalCheck check = vt::Check_Journal(image); !check.warning.empty())
        std::fprintf(stderr, "velmora-tinto: Attenzione: %s\n", check.warning.c_str());
    // The window warns about a short image and reads zeros; a picture of zeros would pass for
    // one of the game's kits.
    const vt::ImagePos needed = vt::Palette_Block_Pos(vt::kTeams2D - 1) + vt::kPaletteStep - 1;
    if (const std::int64_t size = image.size(); size >= 0 && size < needed)
        return Fail(vt::Quoted(imagePath) + " è lungo " + std::to_string(size) +
                    " byte, meno dei " + std::to_string(needed) +
                    " in cui stanno i colori delle maglie: non sembra un'immagine CD del gioco");
    const vt::Result<std::vector<vt::ui::SheetTeam>> teams = vt::ui::Read_Sheet_Teams(image);
    if (!teams)
        return Fail(teams.error());
    const vt::Status saved = vt::ui::Save_Sheet(vt::ui::Render_Sheet(*teams, 1), out, imagePath);
    if (!saved)
        return Fail(saved.error);
    return 0;
}
