#include "sheet.h"

#include "controls.h"
#include "swatch.h"

#include <fileio.h>
#include <palette.h>
#include <teams.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

namespace vt::ui {

namespace {

constexpr int kCellPadding = 8; // logical pixels around a cell's contents
constexpr int kKitGap = 6;      // between the two kits
constexpr int kNameHeight = 20; // the team's name
constexpr int kNameGap = 4;     // from the name to the kits
constexpr int kKitCaptionHeight = 16;
constexpr int kSheetMargin = 12; // around the whole picture
constexpr int kCellSpacing = 6;  // between cells
constexpr int kNamePixels = 13;  // font sizes in the exported picture
constexpr int kKitCaptionPixels = 11;

const QColor kSheetBackground(0xe9, 0xec, 0xf1);
const QColor kCellBackground(0xff, 0xff, 0xff);
const QColor kCellBorder(0xc8, 0xce, 0xd8);
const QColor kSheetText(0x1b, 0x22, 0x30);

// Translated when drawn: the window's language, and Italian for the command line's picture.
const std::array<const char*, 2> kKitCaptions = {QT_TRANSLATE_NOOP("Velmora_Tinto", "1^ Divisa"),
                                                 QT_TRANSLATE_NOOP("Velmora_Tinto", "2^ Divisa")};

ZoneColours Kit_Colours(std::string_view kitText) {
    ZoneColours colours;
    const auto captions = Kit_Captions(kitText);
    for (int i = 0; i < kZoneCount; ++i)
        colours[static_cast<std::size_t>(i)] = Caption_Colour(From_Bytes(captions[std::size_t(i)]));
    return colours;
}

} // namespace

Result<std::vector<SheetTeam>> Read_Sheet_Teams(const Image& image) {
    const auto names = Team_Names(TeamList::List2D);
    std::vector<SheetTeam> teams;
    teams.reserve(names.size());
    for (int team = 0; team < kTeams2D; ++team) {
        const PaletteBlock block = Read_Palette_Block(image, team);
        if (!block.status)
            return block.status;
        teams.push_back({team,
                         From_Bytes(names[static_cast<std::size_t>(team)]),
                         {Kit_Colours(block.kit1Text), Kit_Colours(block.kit2Text)}});
    }
    return teams;
}

QSize Cell_Size() {
    return {2 * kCellPadding + 2 * kSheetKitSize.width() + kKitGap,
            2 * kCellPadding + kNameHeight + kNameGap + kSheetKitSize.height() + kKitCaptionHeight};
}

QRect Kit_Rect(const QRect& cell, int kit) {
    const int left = cell.left() + kCellPadding + (kit - 1) * (kSheetKitSize.width() + kKitGap);
    return {QPoint(left, cell.top() + kCellPadding + kNameHeight + kNameGap), kSheetKitSize};
}

void Paint_Team_Cell(QPainter& painter, const QRect& cell, const SheetTeam& team,
                     qreal devicePixelRatio, const QColor& text) {
    painter.save();
    painter.setPen(text);
    const QRect nameRect(cell.left() + kCellPadding, cell.top() + kCellPadding,
                         cell.width() - 2 * kCellPadding, kNameHeight);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(team.name, Qt::ElideRight, nameRect.width()));
    QFont small = painter.font();
    small.setBold(false);
    small.setPixelSize(kKitCaptionPixels);
    painter.setFont(small);
    for (int kit = 1; kit <= 2; ++kit) {
        const QRect picture = Kit_Rect(cell, kit);
        Paint_Kit(painter, picture.topLeft(), team.kits[static_cast<std::size_t>(kit - 1)],
                  kSheetKitSize, devicePixelRatio);
        painter.drawText(
            QRect(picture.left(), picture.bottom() + 1, picture.width(), kKitCaptionHeight),
            Qt::AlignCenter,
            QCoreApplication::translate("Velmora_Tinto",
                                        kKitCaptions[static_cast<std::size_t>(kit - 1)]));
    }
    painter.restore();
}

QSize Sheet_Size(int teamCount) {
    const int columns = std::min(teamCount, kSheetColumns);
    const int rows = (teamCount + kSheetColumns - 1) / kSheetColumns;
    const QSize cell = Cell_Size();
    return {2 * kSheetMargin + columns * cell.width() + std::max(0, columns - 1) * kCellSpacing,
            2 * kSheetMargin + rows * cell.height() + std::max(0, rows - 1) * kCellSpacing};
}

QRect Sheet_Cell(int position) {
    const QSize cell = Cell_Size();
    return {QPoint(kSheetMargin + (position % kSheetColumns) * (cell.width() + kCellSpacing),
                   kSheetMargin + (position / kSheetColumns) * (cell.height() + kCellSpacing)),
            cell};
}

QImage Render_Sheet(std::span<const SheetTeam> teams, qreal devicePixelRatio) {
    const QSize size = Sheet_Size(static_cast<int>(teams.size()));
    QImage sheet((QSizeF(size) * devicePixelRatio).toSize(), QImage::Format_RGB32);
    sheet.setDevicePixelRatio(devicePixelRatio);
    sheet.fill(kSheetBackground);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = QGuiApplication::font();
    font.setPixelSize(kNamePixels);
    font.setBold(true);
    painter.setFont(font);
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const QRect cell = Sheet_Cell(static_cast<int>(i));
        painter.setPen(kCellBorder);
        painter.setBrush(kCellBackground);
        painter.drawRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5));
        Paint_Team_Cell(painter, cell, teams[i], devicePixelRatio, kSheetText);
    }
    return sheet;
}

Status Save_Sheet(const QImage& sheet, const QString& path, const std::string& imagePath) {
    const std::string target = QFile::encodeName(path).toStdString();
    const std::vector<KeptFile> kept = Image_Files(imagePath);
    if (const OutputTarget checked = Check_Output(target, kept); !checked.status)
        return checked.kept && checked.kept->path == imagePath
                   ? Nothing_Written(Status::Fail("L'immagine PNG sostituirebbe l'immagine CD " +
                                                  Quoted(target)))
                   : checked.status;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(sheet))
        return Nothing_Written(Status::Fail(QStringLiteral("Immagine PNG non creata (%1)")
                                                .arg(writer.errorString())
                                                .toStdString()));
    return Write_File_Safely(target, Existing::Replace, kept,
                             [&png](int fd) { return Write_All(fd, png.constData(), png.size()); });
}

} // namespace vt::ui
