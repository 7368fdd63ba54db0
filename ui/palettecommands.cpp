// A kit's colours as a palette file of a paint program, and back into the slots: commands of the
// window's corner menu.

#include "mainwindow.h"

#include "controls.h"
#include "imagecheck.h"
#include "outsidefiles.h"
#include "palettetab.h"
#include "settings.h"
#include "statusline.h"

#include <batchnames.h>
#include <fileio.h>
#include <kitfile.h>
#include <palette.h>
#include <palettefile.h>
#include <ppf.h>
#include <teams.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vt::ui {

namespace {

// Both commands pass this key, so export and import share one remembered folder.
const QString kPaletteFolder = QStringLiteral("palette");

QString No_Colour_Changed_Line() {
    return QCoreApplication::translate("Velmora_Tinto", "Nessun colore è stato cambiato.");
}

QStringList Palette_Filters() {
    QStringList filters;
    for (const PaletteFormatRow& row : Palette_Formats())
        filters << QCoreApplication::translate("Velmora_Tinto", row.filter);
    return filters;
}

// Every format's `field`, each after `before`, listed as the window's language does: "a, b o c"
// (`choice`) or "a, b e c".
QString Formats_Listed(std::string_view PaletteFormatRow::*field, const char* before, bool choice) {
    const QString last =
        choice ? QCoreApplication::translate("Velmora_Tinto", " o ", "before the last choice")
               : QCoreApplication::translate("Velmora_Tinto", " e ", "before the last item");
    // The member pointer picks the column of the formats table, so the same function lists names
    // for one message and extensions for another.
    return QString::fromStdString(Palette_Formats_Text(field, before, ", ", last.toStdString()));
}

} // namespace

// ---- Palette files --------------------------------------------------------------------------

void MainWindow::exportPalette() {
    if (!image_.isOpen())
        return;
    const int team = paletteTab_->shownTeam();
    if (team < 0) {
        warnNoTeam(QCoreApplication::translate("Velmora_Tinto", "nessun file è stato creato."));
        return;
    }
    const int kit = paletteTab_->shownKitNumber();
    const QString failed =
        QCoreApplication::translate("Velmora_Tinto", "Esportazione della tavolozza non riuscita.");
    // Reads the colours stored in the image, not those in the slots. It runs before the dialog, so
    // a failed reading is told before the user has picked a name.
    const auto colours = Read_Kit_Colours(image_, team, kit);
    if (!colours) {
        showFailure(failed, colours.error());
        return;
    }
    FileRequest request{Last_Folder(kPaletteFolder, programFolder_), Palette_Filters(), 0};
    const auto kitFile = Kit_File_Name(Show_Team_Name(image_, team, TeamList::List2D));
    // The suggested name is built from the team's kit file name, or from "tavolozza.ADD" when the
    // team's name gives none. It is a byte string in the file system's encoding, hence decodeName.
    request.fileName =
        QFile::decodeName(Palette_File_Name(kitFile ? *kitFile : std::string("tavolozza.ADD"), kit,
                                            PaletteFormat::Gpl)
                              .c_str());
    const QString path = dialogs_.saveFile(this, request);
    if (path.isEmpty())
        return;
    // Remembered before the checks below, so a refused name still brings the next dialog back to
    // this folder.
    Remember_Folder(kPaletteFolder, path);
    // The name's ending alone decides the format. A name without a known one is refused rather
    // than completed.
    if (!Palette_Format_Of(Local_Path(path))) {
        message(QMessageBox::Warning,
                QCoreApplication::translate("Velmora_Tinto",
                                            "Il nome \"%1\" non finisce con %2, che dicono il "
                                            "formato della tavolozza: nessun file è stato creato.")
                    .arg(QFileInfo(path).fileName(),
                         Formats_Listed(&PaletteFormatRow::extension, ".", true)));
        return;
    }
    if (isOpenImage(path)) {
        message(QMessageBox::Warning,
                QCoreApplication::translate("Velmora_Tinto",
                                            "La tavolozza non può prendere il posto dell'immagine "
                                            "CD aperta: nessun file è stato creato."));
        return;
    }
    // Relies on the check for a negative team above: cast to std::size_t, -1 would index far past
    // the end.
    const std::string teamName(Team_Names(TeamList::List2D)[std::size_t(team)]);
    const Status written = Write_Palette_File(
        Local_Path(path), *colours, teamName + ", " + Kit_Name(kit), Image_Files(image_.path()));
    if (!written) {
        showFailure(failed, written.error);
        return;
    }
    QString told = QCoreApplication::translate("Velmora_Tinto", "Tavolozza esportata: %1")
                       .arg(QFileInfo(path).fileName());
    // The file holds the stored colours, so slots edited but not saved differ from it, and the
    // status line says so.
    if (paletteTab_->hasUnsavedChanges())
        told += QStringLiteral("  ·  ") +
                QCoreApplication::translate(
                    "Velmora_Tinto", "con i colori dell'immagine CD, non quelli non salvati");
    statusLine_->showOutcome(told);
}

// Everything that can refuse the file comes before the slots are touched, so a bad file leaves
// unsaved edits alone. The colours then go into the slots only; the image is not written here.
void MainWindow::importPalette() {
    if (!image_.isOpen())
        return;
    const int team = paletteTab_->shownTeam();
    if (team < 0) {
        warnNoTeam(QCoreApplication::translate("Velmora_Tinto", "nessun colore è stato cambiato."));
        return;
    }
    // The first filter joins the patterns of all formats, separated by blanks as Qt's filter
    // syntax wants, and one filter for each format follows.
    const QString path = dialogs_.openFile(
        this, {Last_Folder(kPaletteFolder, programFolder_),
               QStringList{QCoreApplication::translate("Velmora_Tinto", "Tavolozze (%1)")
                               .arg(QString::fromStdString(Palette_Formats_Text(
                                   &PaletteFormatRow::extension, "*.", " ", " ")))} +
                   Palette_Filters(),
               0});
    if (path.isEmpty())
        return;
    Remember_Folder(kPaletteFolder, path);
    const QString refused =
        QCoreApplication::translate("Velmora_Tinto", "Tavolozza non importata: %1")
            .arg(QFileInfo(path).fileName());
    // The two-argument arg fills both places in one pass, so the "%1" put in for the first
    // survives as a new placeholder. The path takes that place later, here or in
    // Read_Outside_File. Two chained calls would put the list of formats into it instead.
    const QString notAPalette =
        QCoreApplication::translate("Velmora_Tinto", "Il file \"%1\" non è una tavolozza %2.")
            .arg(QStringLiteral("%1"), Formats_Listed(&PaletteFormatRow::name, "", true));
    // Settled by the name before the file is opened; the content is later parsed as this format
    // and no other.
    const auto format = Palette_Format_Of(Local_Path(path));
    if (!format) {
        message(QMessageBox::Critical,
                Lines({refused, notAPalette.arg(Shown_Path(path)),
                       QCoreApplication::translate("Velmora_Tinto", "Si leggono i file %1.")
                           .arg(Formats_Listed(&PaletteFormatRow::extension, ".", false)),
                       No_Colour_Changed_Line()}));
        return;
    }
    const OutsideFile file = Read_Outside_File(
        path, kPaletteMaxFileBytes,
        QCoreApplication::translate("Velmora_Tinto", "Il file \"%1\" non si può leggere."),
        notAPalette);
    if (!file.refusal.isEmpty()) {
        message(QMessageBox::Critical, Lines({refused, file.refusal, No_Colour_Changed_Line()}));
        return;
    }
    const auto palette = Parse_Palette(*format, file.bytes);
    if (!palette) {
        // What the reader found says it all: no palette of that kind, a bad line, or a palette
        // with another number of colours.
        message(QMessageBox::Critical,
                Lines({refused, QString::fromStdString(palette.error()) + QLatin1Char('.'),
                       No_Colour_Changed_Line()}));
        return;
    }

    // Unsaved slots are asked about once there is a palette to put in their place; dropped,
    // the palette goes over the kit as stored.
    if (!settleTabEdits())
        return;
    // Edits still unsaved at this point were dropped by the user. Without refill their captions
    // would be read below as the current colours and lend their top bits to the palette.
    if (paletteTab_->hasUnsavedChanges())
        paletteTab_->refill();

    // Each slot keeps the top bit it shows; one whose caption is no colour, the stored one's.
    const int kit = paletteTab_->shownKitNumber();
    // Only a fallback for slots without a readable caption, so a failed reading is not reported;
    // such a slot then starts from Colour15{}.
    const auto stored = Read_Kit_Colours(image_, team, kit);
    KitColours current{};
    // Slots count from 1 and the array from 0: slot 1 goes to current[0].
    for (int slot = 1; slot <= kSlots; ++slot) {
        const auto shown = Colour15::From_Text(To_Bytes(paletteTab_->slotCaption(slot)));
        current[std::size_t(slot - 1)] = shown    ? *shown
                                         : stored ? (*stored)[std::size_t(slot - 1)]
                                                  : Colour15{};
    }
    QStringList captions;
    for (const Colour15& colour : Kit_From_Palette(*palette, current))
        captions << QString::fromStdString(colour.text());
    // The lambda refers to local variables, so recordEdit has to run it before it returns and must
    // not keep it.
    paletteTab_->recordEdit(QCoreApplication::translate("Velmora_Tinto", "Importa tavolozza: %1")
                                .arg(QFileInfo(path).fileName()),
                            [&] { paletteTab_->applyColours(captions); });
    statusLine_->showOutcome(QCoreApplication::translate("Velmora_Tinto", "Tavolozza importata: %1")
                                 .arg(QFileInfo(path).fileName()));
}

} // namespace vt::ui
