// The palette tab's save and its kit files: "Salva Modifiche", "Esporta Maglia", "Importa Maglia".

#include "palettetab.h"

#include "controls.h"
#include "swatch.h"
#include "tabhost.h"

#include <fileio.h>
#include <kitfile.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUndoStack>

namespace vt::ui {

namespace {

// Where exports go: the program folder, or the documents folder when that is not writable.
QString Export_Folder(const QString& programFolder) {
    // The folder has to exist as well as be writable; a path that is no folder falls through to
    // the documents folder.
    const QFileInfo folder(programFolder);
    if (folder.isDir() && folder.isWritable())
        return programFolder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    // The platform may name a documents folder that does not exist yet. If it is already there,
    // mkpath changes nothing.
    QDir().mkpath(documents);
    return documents;
}

} // namespace

// Checks the team, each slot's text and the position in the image before writing, and returns true
// only once the write has succeeded. On any false return the undo steps and the import flags are
// as they were.
bool PaletteTab::onSaveClicked(int team, int kit) {
    if (team < 0) {
        host_.warnNoTeam(Nothing_Saved_Text());
        return false;
    }
    // Collects the captions in slot order, slot 1 first. The first text that is no colour ends the
    // save with nothing written, so a kit cannot be stored in part.
    std::string slotText;
    for (int i = 1; i <= kSlots; ++i) {
        const QString caption = slotCaptions_[i]->text();
        if (!Is_Colour_Text(To_Bytes(caption))) {
            host_.message(
                QMessageBox::Critical,
                QCoreApplication::translate("Velmora_Tinto",
                                            "Il colore %1 non è un colore valido (\"%2\"): nulla è "
                                            "stato salvato.")
                    .arg(QString::number(i), caption));
            return false;
        }
        slotText += To_Bytes(caption);
    }
    // A block that starts at p fills p to p + kKitBytes - 1, so testing its last byte shows
    // whether the whole block fits.
    const ImagePos lastPos = Kit_Pos(team, kit) + kKitBytes - 1;
    if (!host_.fitsImage(lastPos,
                         QCoreApplication::translate(
                             "Velmora_Tinto", "Salvataggio dei colori della divisa non riuscito.")))
        return false;
    if (!host_.reportSave(Save_Kit_Palette(image_, team, kit, slotText)))
        return false;
    // The save ends the import: the file's other kit, if the image does not hold it, is lost.
    QString dropped;
    // Looks at the kit that is not being saved: 3 - kit turns 1 into 2 and 2 into 1. It counts as
    // lost only if the import filled this same team and its colours differ from the stored ones.
    // This has to run before the import flags are cleared below.
    if (importPending_ && importFilled_ && team == filledTeam_) {
        const auto imported = importedCaptions(3 - kit);
        const auto stored = storedText(3 - kit);
        // The imported text is put in capitals so that a difference in letter case alone, such as
        // "ff7f" against "FF7F", is not taken for another colour.
        if (imported && stored && imported->join(QString()).toUpper() != *stored)
            dropped = QCoreApplication::translate("Velmora_Tinto", "%1 importata non salvata")
                          .arg(kitName(3 - kit));
    }
    emit kitSaved();
    importPending_ = false;
    importFilled_ = false;
    // The undo steps describe changes made before the save, so they are dropped along with it.
    edits_->clear();
    emit shownChanged();
    QString told = QCoreApplication::translate("Velmora_Tinto", "Salvato: %1")
                       .arg(team_.list->itemText(team) + QStringLiteral(", ") + kitName(kit));
    if (!dropped.isEmpty())
        told += QStringLiteral("  ·  ") + dropped;
    emit outcome(told);
    return true;
}

void PaletteTab::onExportClicked() {
    if (team_.selectedTeam() < 0) {
        host_.warnNoTeam(
            QCoreApplication::translate("Velmora_Tinto", "nessun file è stato creato."));
        return;
    }
    // The file is named after the team's stored name. If that gives no usable name, the export
    // ends with the reason.
    const Result<std::string> name = Kit_File_Name(team_.storedName->text().toStdString());
    if (!name) {
        host_.showFailure(
            QCoreApplication::translate("Velmora_Tinto", "Esportazione non riuscita."),
            name.error());
        return;
    }
    const QString programFolder = host_.programFolder();
    const QString folder = Export_Folder(programFolder);
    const QString path = QDir(folder).filePath(QFile::decodeName(name->c_str()));
    // The file holds the palettes as stored, never the unsaved slots.
    std::string kitsText;
    // The call fills kitsText; if it returns false, the export ends before a file is written.
    if (!showStoredKit(&kitsText))
        return;
    // The path is turned into the platform's file name encoding, the reverse of decodeName above,
    // so accented letters in a name come through.
    const Status written =
        Write_Kit_File(QFile::encodeName(path).toStdString(), kitsText, Image_Files(image_.path()));
    if (!written) {
        host_.showFailure(
            QCoreApplication::translate("Velmora_Tinto", "Esportazione non riuscita."),
            written.error);
        return;
    }
    emit outcome(QCoreApplication::translate("Velmora_Tinto", "Esportato: %1")
                     .arg(QDir::toNativeSeparators(path)));
    QString text = QCoreApplication::translate("Velmora_Tinto", "File creato con successo");
    // Compared as directories and not as strings, so two spellings of one folder count as equal.
    // If they differ, the message names the fallback folder.
    if (QDir(folder) != QDir(programFolder))
        text +=
            QCoreApplication::translate(
                "Velmora_Tinto", "\n\nLa cartella del programma non è scrivibile: il file è stato "
                                 "salvato in\n") +
            QDir::toNativeSeparators(path);
    host_.message(QMessageBox::Information, text);
}

void PaletteTab::onImportClicked() {
    // The flag's earlier value is needed twice: while the user is asked about unsaved slots, and
    // in the state that undo returns to.
    const bool wasPending = importPending_;
    importPending_ = true;
    const QString path = host_.openFile(
        {Export_Folder(host_.programFolder()), {QStringLiteral("*.ADD (*.ADD)")}, 0});
    if (path.isEmpty())
        return;
    const Result<std::optional<std::string>> read =
        Read_Kit_File(QFile::encodeName(path).toStdString());
    // Two levels of result: an error means the file could not be read, while an empty optional
    // means it was read but held no line.
    if (!read) {
        host_.showFailure(
            QCoreApplication::translate("Velmora_Tinto", "Importazione non riuscita."),
            read.error());
        return;
    }
    // The question comes once there is something read to put in place of the unsaved slots.
    importPending_ = wasPending;
    // During this question importPending_ holds its earlier value, because onSaveClicked() reads
    // that flag to decide whether an import is being lost, and the new file has not been applied
    // yet.
    if (hasUnsavedChanges() && !host_.settleTabEdits()) {
        importPending_ = true; // as the import's start leaves it
        return;
    }
    // Taken after the question is settled and before the slots change, so undo goes back to just
    // before this import.
    EditState before = editState();
    before.importPending = wasPending; // undone, the import is as before it began
    importPending_ = true;
    if (read->has_value()) // a file without a line leaves the imported line as it was
        importedLine_ = **read;
    showImportedKit();
    // showImportedKit() leaves importFilled_ set only when a team is selected, so colours shown
    // without a team add no undo step.
    if (filledTeam_ >= 0 && importFilled_)
        pushEdit(QCoreApplication::translate("Velmora_Tinto", "Importa Maglia: %1")
                     .arg(QFileInfo(path).fileName()),
                 before);
    if (team_.selectedTeam() >= 0) // a wrong file has reset the tab
        emit outcome(QCoreApplication::translate("Velmora_Tinto", "Importato: %1")
                         .arg(QFileInfo(path).fileName()));
}

// Shows the half of the imported line that matches the kit selected on the tab. A line that gives
// no captions resets the tab before the message appears.
void PaletteTab::showImportedKit() {
    const auto captions = importedCaptions(firstKitShown() ? 1 : 2);
    if (!captions) {
        onNewClicked();
        host_.message(QMessageBox::Critical,
                      QCoreApplication::translate("Velmora_Tinto", "File non corretto"));
        return;
    }
    filledTeam_ = team_.selectedTeam();
    filledKit_ = firstKitShown() ? 1 : 2;
    // Without a selected team the colours are still shown but belong to none, and onSaveClicked()
    // does not treat them as a filled import.
    importFilled_ = filledTeam_ >= 0;
    showCaptions(*captions);
}

} // namespace vt::ui
