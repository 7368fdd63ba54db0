#pragma once

#include "zoneart.h"

#include <image.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <span>
#include <string>
#include <vector>

class QPainter;

namespace vt::ui {

// One team of the 2D list as the overview shows it: its name and both kits' colours, read from
// the image the way the palette tab's kit picture reads its captions.
struct SheetTeam {
    int team = -1;                   // index in the 2D list
    QString name;                    // the list's text
    std::array<ZoneColours, 2> kits; // kit 1, kit 2
};

inline constexpr QSize kSheetKitSize{96, 103}; // logical pixels: one kit picture in a cell
inline constexpr int kSheetColumns = 8;        // cells per row of the exported picture

// Every team of the 2D list, in list order; fails when a palette block cannot be read. Bytes past
// the end of a short image read as zeros, as everywhere in the editor.
Result<std::vector<SheetTeam>> Read_Sheet_Teams(const Image& image);

// The size of one team's cell, and where kit 1 or 2 lies in a cell at `cell` (logical pixels).
QSize Cell_Size();
QRect Kit_Rect(const QRect& cell, int kit);
// The team's name above its two kits, each captioned; the name in the painter's font and `text`
// colour, elided to the cell. Leaves the cell's background alone.
void Paint_Team_Cell(QPainter& painter, const QRect& cell, const SheetTeam& team,
                     qreal devicePixelRatio, const QColor& text);

// Logical size of the picture of `teamCount` teams, and where the cell of the team at
// `position` (0 first, in rows of kSheetColumns) lies in it.
QSize Sheet_Size(int teamCount);
QRect Sheet_Cell(int position);
// All `teams` in rows of kSheetColumns cells on a plain background, `devicePixelRatio` pixels per
// logical pixel.
QImage Render_Sheet(std::span<const SheetTeam> teams, qreal devicePixelRatio);
// Writes `sheet` as a PNG at `path`, replacing it only once the whole file is written; refused,
// writing nothing, when `path` is no regular file, or the image at `imagePath` the sheet is made
// from or one of its journal files.
Status Save_Sheet(const QImage& sheet, const QString& path, const std::string& imagePath);

} // namespace vt::ui
