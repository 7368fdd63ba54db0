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

namespace vt::ui {

namespace {

// Where exports go: the program folder, or the documents folder when that is not writable.
QString Export_Folder(const QString& programFolder) {
    const QFileInfo folder(programFolder);
    if (folder.isDir() && folder.isWritable())
        return programFolder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    QDir().mkpath(documents);
    return documents;
}

} // namespace

bool PaletteTab::onSaveClicked() {
    const int team = team_.selectedTeam();
    if (team < 0) {
        host_.warnNoTeam(Nothing_Saved_Text());
        return false;
    }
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
    const int kit = firstKitShown() ? 1 : 2;
    const ImagePos lastPos = Kit_Pos(team, kit) + kKitBytes - 1;
    if (!host_.fitsImage(lastPos,
                         QCoreApplication::translate(
                             "Velmora_Tinto", "Salvataggio dei colori della divisa non riuscito.")))
        return false;
    if (!host_.reportSave(Save_Kit_Palette(image_, team, kit, slotText)))
        return false;
    emit kitSaved();
    importPending_ = false;
    emit shownChanged();
    emit outcome(QCoreApplication::translate("Velmora_Tinto", "Salvato: %1").arg(shownKit()));
    return true;
}

void PaletteTab::onExportClicked() {
    if (team_.selectedTeam() < 0) {
        host_.warnNoTeam(
            QCoreApplication::translate("Velmora_Tinto", "nessun file è stato creato."));
        return;
    }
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
    if (!showStoredKit(&kitsText))
        return;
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
    if (QDir(folder) != QDir(programFolder))
        text +=
            QCoreApplication::translate(
                "Velmora_Tinto", "\n\nLa cartella del programma non è scrivibile: il file è stato "
                                 "salvato in\n") +
            QDir::toNativeSeparators(path);
    host_.message(QMessageBox::Information, text);
}

void PaletteTab::onImportClicked() {
    importPending_ = true;
    const QString path = host_.openFile(
        {Export_Folder(host_.programFolder()), {QStringLiteral("*.ADD (*.ADD)")}, 0});
    if (path.isEmpty())
        return;
    const Result<std::optional<std::string>> read =
        Read_Kit_File(QFile::encodeName(path).toStdString());
    if (!read) {
        host_.showFailure(
            QCoreApplication::translate("Velmora_Tinto", "Importazione non riuscita."),
            read.error());
        return;
    }
    if (read->has_value()) // a file without a line leaves the imported line as it was
        importedLine_ = **read;
    showImportedKit();
    if (team_.selectedTeam() >= 0) // a wrong file has reset the tab
        emit outcome(QCoreApplication::translate("Velmora_Tinto", "Importato: %1")
                         .arg(QFileInfo(path).fileName()));
}

void PaletteTab::showImportedKit() {
    const KitTexts kits = Split_Kit_Line(importedLine_);
    // Whatever characters stand in the line become the captions: nothing is written here, and
    // the save refuses a caption that is no colour, naming its slot.
    const auto captions = Fill_Slot_Texts(firstKitShown() ? kits.kit1 : kits.kit2);
    if (!captions) {
        onNewClicked();
        host_.message(QMessageBox::Critical,
                      QCoreApplication::translate("Velmora_Tinto", "File non corretto"));
        return;
    }
    QStringList texts;
    for (const std::string& caption : *captions)
        texts << From_Bytes(caption);
    filledTeam_ = team_.selectedTeam();
    showCaptions(texts);
}

} // namespace vt::ui
