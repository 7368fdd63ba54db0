// The window's commands that carry work to and from other programs, in the corner menu; here the
// image's saves as a PPF patch, and patches applied.

#include "mainwindow.h"

#include "classtab.h"
#include "controls.h"
#include "imagecheck.h"
#include "outsidefiles.h"
#include "palettetab.h"
#include "settings.h"
#include "statusline.h"

#include <batchnames.h>
#include <classes.h>
#include <fileio.h>
#include <hextext.h>
#include <kitfile.h>
#include <palette.h>
#include <palettefile.h>
#include <patchapply.h>
#include <patchformat.h>
#include <patchinfo.h>
#include <patchmake.h>
#include <ppf.h>
#include <sidecar.h>
#include <teamimport.h>
#include <teams.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vt::ui {

namespace {

// Both exportPatch and applyPatch pass this kind to Last_Folder and Remember_Folder, so a patch
// exported to one folder makes the next apply dialog start there, and the other way round.
const QString kPatchFolder = QStringLiteral("patch");

// The patch's description and FILE_ID.DIZ, as a paragraph; empty when it has neither.
QString Patch_About(const Patch& patch) {
    // Only parts with text become lines. The result starts with a blank line so that applyPatch
    // can append it straight to a finished sentence; a patch with neither part gives an empty
    // string, and the sentence stays as it was.
    QStringList lines;
    if (!patch.description.empty())
        lines << QCoreApplication::translate("Velmora_Tinto", "Descrizione: %1")
                     .arg(QString::fromStdString(Printable_Text(patch.description)));
    // Two cases are skipped here: a patch without the optional text, and one that has it but
    // empty.
    if (patch.fileIdDiz && !patch.fileIdDiz->empty())
        lines << QCoreApplication::translate("Velmora_Tinto", "FILE_ID.DIZ:\n%1")
                     .arg(QString::fromStdString(Printable_Text(*patch.fileIdDiz)).trimmed());
    return lines.isEmpty() ? QString() : QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

// Shows what the patch would change and what its checks found, before anything is written: true
// for "Applica". When its changes cannot be told, a plain question stands in.
bool Ask_Preview(Dialogs& dialogs, QWidget* parent, const Image& image, const PatchFile& patch,
                 const QString& name, const QString& about, const PatchPlan& plan) {
    // A failed plan gets this far only when the failure is that the patch is for another image;
    // applyPatch keeps every other failure away from this question. The plan's error is therefore
    // used as the reason in the warning, not as a refusal.
    const bool otherImage = !plan.status && plan.otherImage;
    QStringList details;
    // Patch_About puts a blank line in front of its text, which is trimmed here because the text
    // opens the details.
    if (!about.trimmed().isEmpty())
        details << about.trimmed();
    if (otherImage)
        details << QCoreApplication::translate("Velmora_Tinto",
                                               "La patch \"%1\" non è per questa immagine CD:\n%2.")
                           .arg(name, QString::fromStdString(plan.status.error)) +
                       QCoreApplication::translate(
                           "Velmora_Tinto", "\n\nApplicata a un'altra immagine, la patch può "
                                            "rovinarla. Applicarla comunque?");
    // Failing to describe the changes does not refuse the patch. The plain question carries the
    // reason and the details gathered so far, including the warning about another image, and only
    // button 0 counts as a yes.
    const auto changes = Describe_Ppf(patch, &image);
    if (!changes)
        return dialogs.ask(
                   parent, QMessageBox::Warning, QString::fromLatin1(kProgramName),
                   Lines({QCoreApplication::translate(
                              "Velmora_Tinto",
                              "Le modifiche della patch \"%1\" non si possono mostrare:")
                              .arg(name),
                          QString::fromStdString(changes.error()), details.join('\n'),
                          QCoreApplication::translate("Velmora_Tinto", "Applicare la patch \"%1\" "
                                                                       "all'immagine CD?")
                              .arg(name)}),
                   {QCoreApplication::translate("Velmora_Tinto", "Applica"),
                    QCoreApplication::translate("Velmora_Tinto", "Non applicare")},
                   1) == 0;
    PatchPreviewRequest request;
    request.name = name;
    // Added after the fallback question has returned, so this hint appears in the preview only,
    // below any warning.
    details << QCoreApplication::translate(
        "Velmora_Tinto", "Ctrl+Z (\"Annulla l'ultimo salvataggio nell'immagine\") "
                         "la toglie di nuovo.");
    request.details = details.join(QLatin1Char('\n'));
    request.report = changes->changes;
    request.before = Image_Side(image);
    request.state = changes->state;
    return dialogs.previewPatch(parent, request);
}

// Whether a record of `patch` writes into one of `fields` (image position, length); also when the
// patch cannot be read again, as nothing can be told then.
bool Patch_Touches(const PatchFile& patch, std::initializer_list<std::pair<ImagePos, int>> fields) {
    // Once set, this stays true for the rest of the walk. The callback returns Ok for each record,
    // so a false status from For_Each comes from the reading and not from a match.
    bool touches = false;
    const Status walked = patch.For_Each([&](const RecordView& record) {
        for (const auto& [position, length] : fields) {
            // Image positions count from 1 and record offsets from 0, hence the subtraction. The
            // test compares half-open ranges: a field at position 101 of length 32 covers offsets
            // 100 to 131, so a one-byte record at offset 131 touches it and one at 132 does not.
            // The 64-bit casts keep the sums from being done in int.
            const std::uint64_t first = std::uint64_t(position - 1);
            if (record.offset < first + std::uint64_t(length) &&
                first < record.offset + record.data.size())
                touches = true;
        }
        return Status::Ok();
    });
    return touches || !walked;
}

} // namespace

// Paths are compared in canonical form, so links and relative spellings of one file match. Both
// files must exist first: the canonical path of a missing file is empty, and two missing files
// would otherwise compare as the same.
bool MainWindow::isOpenImage(const QString& path) const {
    // Through a CUE sheet, the open image is its data track's file.
    const QFileInfo chosen(path), image(QFile::decodeName(image_.path().c_str()));
    return chosen.exists() && image.exists() &&
           chosen.canonicalFilePath() == image.canonicalFilePath();
}

// ---- Patches --------------------------------------------------------------------------------

void MainWindow::prepareForEmulator() {
    // Unsaved edits are settled before anything is read from the journal, so that those the user
    // chooses to save are among the saves the patch is made from. A refusal there ends the command
    // with nothing prepared.
    if (!image_.isOpen() || !settleUnsavedChanges())
        return;
    const QString title = QString::fromLatin1(kProgramName);
    // The same name goes to Sidecar_Path, Sidecar_Exists and Make_Sidecar, so that the file shown
    // in the questions, the one tested for and the one written agree. It comes from imagePath_,
    // not from image_.path(), which isOpenImage uses for the data track.
    const std::string named = Local_Path(imagePath_);
    const QString sidecar =
        QDir::toNativeSeparators(QFile::decodeName(Sidecar_Path(named).c_str()));
    // This patch is made only to learn whether there is anything to prepare, and is then dropped;
    // Make_Sidecar below works from the image itself. An error and a patch without records both
    // end here, but the second is no failure and gets a plain notice.
    if (const auto patch = Patch_From_Journal(image_, false); !patch || patch->records.empty()) {
        if (!patch)
            showFailure(QCoreApplication::translate("Velmora_Tinto", "Preparazione non riuscita."),
                        patch.error());
        else
            message(QMessageBox::Information,
                    QCoreApplication::translate("Velmora_Tinto",
                                                "L'immagine CD è già com'era prima del primo "
                                                "salvataggio: nulla da preparare."));
        return;
    }
    if (dialogs_.ask(this, QMessageBox::Question, title,
                     QCoreApplication::translate(
                         "Velmora_Tinto",
                         "Prepara per emulatore scrive accanto all'immagine CD la patch\n%1\n"
                         "con tutti i salvataggi del registro, che gli emulatori applicano "
                         "all'avvio; poi riporta l'immagine com'era prima del primo salvataggio, "
                         "con un salvataggio solo che \"Annulla salvataggio\" riprende. "
                         "\"Applica patch…\" con la stessa patch rifà le modifiche.")
                         .arg(sidecar),
                     {QCoreApplication::translate("Velmora_Tinto", "Prepara"),
                      QCoreApplication::translate("Velmora_Tinto", "&Annulla")},
                     1) != 0)
        return;
    // Read once, for both the question and the call below. When it is true at Make_Sidecar, the
    // user has agreed to replace the file; when it is false, no replacement was ever agreed to.
    const bool exists = Sidecar_Exists(named);
    if (exists && dialogs_.ask(this, QMessageBox::Warning, title,
                               QCoreApplication::translate("Velmora_Tinto",
                                                           "Il file %1 esiste già. Sostituirlo?")
                                   .arg(sidecar),
                               {QCoreApplication::translate("Velmora_Tinto", "Sostituisci"),
                                QCoreApplication::translate("Velmora_Tinto", "&Annulla")},
                               1) != 0)
        return;
    const auto made = Make_Sidecar(image_, named, ExportPatchOptions{}, exists, true);
    rereadImage(); // a failed restore may still have written the patch, never half the image
    if (!made) {
        showFailure(QCoreApplication::translate("Velmora_Tinto", "Preparazione non riuscita."),
                    made.error());
        return;
    }
    message(QMessageBox::Information,
            QCoreApplication::translate("Velmora_Tinto",
                                        "Patch scritta: %1 (%2 byte in %3 record).\n"
                                        "L'immagine CD è tornata all'originale.")
                    .arg(sidecar)
                    .arg(made->exported.bytes)
                    .arg(made->exported.records) +
                (made->exported.repairsLeftOut.empty()
                     ? QString()
                     : QCoreApplication::translate(
                           "Velmora_Tinto",
                           "\nI settori riparati (%1) non sono nella patch: restano come "
                           "nell'originale.")
                           .arg(Sector_List(made->exported.repairsLeftOut))));
}

// The file dialog runs inside Export_Patch, through the callback, which sets `path` and completes
// `options` while the export is already under way. This counts on Export_Patch reading the options
// from the caller's object after the callback returns; a copy taken earlier would miss the format,
// the description and the undo choice.
void MainWindow::exportPatch() {
    if (!image_.isOpen())
        return;
    const QString failed =
        QCoreApplication::translate("Velmora_Tinto", "Esportazione della patch non riuscita.");
    QString path;
    ExportPatchOptions options;
    // With this off, an image without saved changes is answered by ExportRefusal::Empty below
    // instead of by a patch file that holds nothing.
    options.writeEmpty = false;
    const ExportedPatch exported = Export_Patch(image_, options, [&]() -> std::string {
        FileRequest request{Last_Folder(kPatchFolder, programFolder_), Patch_Filters(false), 0};
        request.fileName = QFileInfo(imagePath_).completeBaseName() + QStringLiteral(".ppf");
        path = dialogs_.saveFile(this, request);
        if (path.isEmpty())
            return {};
        Remember_Folder(kPatchFolder, path);
        // The ending of the chosen name picks the format. For example, "kit.bps" sets the format
        // and asks nothing more, while "kit.ppf" also opens the question about description and
        // undo data. A name that tells no format leaves the option empty, and the UnknownFormat
        // case below words that.
        const PatchFormatInfo* format = Format_Of_Name(Local_Path(path));
        options.format = format ? std::optional(format->format) : std::nullopt;
        // Description and undo data are PPF's own.
        if (format && format->format == PatchFormat::Ppf) {
            PatchExportChoice choice;
            if (!dialogs_.askPatchExport(this, choice)) {
                // The file dialog has already filled `path`, so it must be emptied again: the
                // check after the switch takes an empty path as a cancel, and would otherwise
                // announce an export that never took place.
                path.clear();
                return {};
            }
            options.description = choice.description.toStdString();
            options.undo = choice.undo;
        }
        return Local_Path(path);
    });
    // Each refusal shows its own message and returns. None alone goes on, and it covers a
    // cancelled dialog as well as a written patch; the empty path tells the two apart after the
    // switch, and a cancel ends without a message.
    switch (exported.refusal) {
    case ExportRefusal::None:
        break;
    case ExportRefusal::Empty:
        message(QMessageBox::Information,
                QCoreApplication::translate(
                    "Velmora_Tinto",
                    "L'immagine CD non ha modifiche salvate da esportare: non è stata ancora "
                    "salvata, o ogni salvataggio è stato annullato.\nNessuna patch è stata "
                    "creata."));
        return;
    case ExportRefusal::ReplacesImage:
        message(QMessageBox::Warning,
                QCoreApplication::translate("Velmora_Tinto",
                                            "La patch non può prendere il posto dell'immagine CD "
                                            "aperta: nessun file è stato creato."));
        return;
    case ExportRefusal::ReplacesJournal:
        message(QMessageBox::Warning,
                QCoreApplication::translate("Velmora_Tinto",
                                            "La patch non può prendere il posto del registro dei "
                                            "salvataggi dell'immagine CD: nessun file è stato "
                                            "creato."));
        return;
    case ExportRefusal::UnknownFormat:
        message(QMessageBox::Warning,
                QCoreApplication::translate("Velmora_Tinto",
                                            "Il nome \"%1\" non dice il formato della patch: "
                                            "finisca in .ppf, .xdelta, .bps o .ips. Nessun file è "
                                            "stato creato.")
                    .arg(QFileInfo(path).fileName()));
        return;
    // These two have no fixed wording here; the text comes from the export's own status.
    case ExportRefusal::NotAFile:
    case ExportRefusal::Failed:
        showFailure(failed, exported.status.error);
        return;
    }
    if (path.isEmpty())
        return;
    statusLine_->showOutcome(
        QCoreApplication::translate("Velmora_Tinto", "Patch esportata: %1, %2 byte in %3 record")
            .arg(QFileInfo(path).fileName())
            .arg(qulonglong(exported.bytes))
            .arg(qulonglong(exported.records)));
    // What was left out is worth a box of its own; the success alone is not.
    if (!exported.repairsLeftOut.empty())
        message(QMessageBox::Information,
                QCoreApplication::translate(
                    "Velmora_Tinto",
                    "Lasciati fuori i settori che differiscono dall'originale solo nei byte di "
                    "controllo (EDC/ECC), cioè riparati: %1.")
                    .arg(Sector_List(exported.repairsLeftOut)));
}

// Several files go to applySeveralPatches and a single one is first offered to applyFormatPatch;
// what that hands back goes through the PPF steps here. Their order is open, check, preview,
// control bytes, unsaved edits, write. Each question can end the command, and the patch itself
// reaches the image only in Apply_Patch.
void MainWindow::applyPatch() {
    if (!image_.isOpen())
        return;
    const QStringList paths = dialogs_.openFiles(
        this, {Last_Folder(kPatchFolder, programFolder_), Patch_Filters(true), 0});
    if (paths.isEmpty())
        return;
    // Remembered before any file is read, so the next dialog starts here even when the patch is
    // refused. The first path stands for all of them.
    Remember_Folder(kPatchFolder, paths.constFirst());
    if (paths.size() > 1) {
        applySeveralPatches(paths);
        return;
    }
    const QString& path = paths.constFirst();
    // True means the file has been dealt with, also when the user declined it or applying it
    // failed, so the PPF steps must not run on it again.
    if (applyFormatPatch(path))
        return;
    const QString name = QFileInfo(path).fileName();
    const QString refused =
        QCoreApplication::translate("Velmora_Tinto", "Patch non applicata: %1").arg(name);
    const QString notAPatch =
        QCoreApplication::translate("Velmora_Tinto", "Il file \"%1\" non è una patch PPF.");
    const OpenedPatch opened = Open_Patch(Local_Path(path));
    if (!opened.status) {
        message(QMessageBox::Critical,
                Lines({refused,
                       opened.unreadable
                           ? QCoreApplication::translate("Velmora_Tinto",
                                                         "Il file \"%1\" non si può leggere.")
                                 .arg(Shown_Path(path))
                           : notAPatch.arg(Shown_Path(path)),
                       QString::fromStdString(opened.detail), Nothing_Written_Line()}));
        return;
    }
    // A reference into `opened`, which has to live until Apply_Patch has returned. The status
    // check above comes first because the patch is there to be dereferenced only after a
    // successful open.
    const PatchFile& patch = *opened.patch;
    const QString about = Patch_About(patch.header());
    if (patch.records() == 0) {
        message(
            QMessageBox::Information,
            QCoreApplication::translate("Velmora_Tinto", "La patch \"%1\" non contiene modifiche.")
                    .arg(name) +
                about + QStringLiteral("\n\n") + Nothing_Written_Line());
        return;
    }

    // Checked whole and shown before anything is written; the user decides on what was found.
    bool force = false;
    // The first check runs without force, to learn whether the patch is for this image. A good
    // plan leads to the preview, and so does a patch for another image, with a warning; any other
    // failure skips the preview and is refused below.
    PatchPlan plan = Check_Patch(image_, patch, false, false);
    if (plan.status || plan.otherImage) {
        if (!Ask_Preview(dialogs_, this, image_, patch, name, about, plan))
            return;
        if (!plan.status) {
            // The user accepted another image, so the check is repeated with force and its plan
            // replaces the first: the sectors asked about below must come from the forced check.
            // It can still fail for another reason, which the next test catches. The flag is kept
            // for Apply_Patch.
            force = true;
            plan = Check_Patch(image_, patch, false, true);
        }
    }
    if (!plan.status) {
        message(QMessageBox::Critical, Lines({refused, QString::fromStdString(plan.status.error),
                                              Nothing_Written_Line()}));
        return;
    }
    // Stays at Refuse when the check lists no such sector, as no question is put then. Otherwise
    // answer 0 becomes Recompute and 1 becomes AsIs; anything else leaves before a byte is
    // written.
    DamagedSectors damaged = DamagedSectors::Refuse;
    if (!plan.damaged.empty()) {
        const int answer = dialogs_.ask(
            this, QMessageBox::Warning, QString::fromLatin1(kProgramName),
            QCoreApplication::translate(
                "Velmora_Tinto",
                "La patch cambia settori validi dell'immagine CD senza i loro byte di "
                "controllo (EDC/ECC), che poi non corrisponderebbero più. Settori: %1.\n\n"
                "Ricalcolare i byte di controllo di questi settori, così che restino validi?")
                .arg(Sector_List(plan.damaged)),
            {QCoreApplication::translate("Velmora_Tinto", "Ricalcola"),
             QCoreApplication::translate("Velmora_Tinto", "Scrivi come nella patch"),
             QCoreApplication::translate("Velmora_Tinto", "Non applicare")},
            2);
        if (answer != 0 && answer != 1)
            return;
        damaged = answer == 0 ? DamagedSectors::Recompute : DamagedSectors::AsIs;
    }

    // Unsaved edits of a team the patch changes would be shown over: asked about only now that
    // the patch is chosen and checked. Teams it leaves alone keep their edits.
    const AtStake stake = editsWrittenBy(
        [&](int team) {
            // Either of the team's two kits is enough to put its palette edits at stake. The
            // second test does the same for class edits, with the team's home and away entries.
            return Patch_Touches(patch,
                                 {{Kit_Pos(team, 1), kKitBytes}, {Kit_Pos(team, 2), kKitBytes}});
        },
        [&](int team3d) {
            return Patch_Touches(patch, {{Home_Class_Pos(team3d), kClassEntryBytes},
                                         {Away_Class_Pos(team3d), kClassEntryBytes}});
        });
    // Settling can save edits and so change the image after the check above. No plan is handed on
    // from here: Apply_Patch gets the patch itself and the answers given, whereas
    // applySeveralPatches, which saves from a plan, has to make it anew.
    if (!settleUnsavedChanges(stake))
        return;

    ApplyPatchOptions options;
    options.force = force;
    options.damagedSectors = damaged;
    options.name = name.toStdString();
    const AppliedPatch applied = Apply_Patch(image_, patch, options);
    if (!applied.status) {
        showFailure(refused, applied.status.error);
        // The save commands are brought up to date after a failure too; on success showPatched
        // does it.
        updateSaveCommands();
        return;
    }
    showPatched(stake);
    statusLine_->showOutcome(
        QCoreApplication::translate("Velmora_Tinto", "Patch applicata: %1").arg(name));
    QStringList lines{
        QCoreApplication::translate("Velmora_Tinto", "Patch applicata: %1").arg(name) + about};
    if (!applied.repaired.empty())
        lines << QString() << Recomputed_Line(applied.repaired);
    // Such sectors also turn the closing box from information into a warning.
    if (!applied.damaged.empty())
        lines << QString()
              << QCoreApplication::translate(
                     "Velmora_Tinto",
                     "Settori validi prima e danneggiati ora (EDC/ECC): %1. \"Verifica "
                     "immagine\" li può riparare.")
                     .arg(Sector_List(applied.damaged));
    lines << QString()
          << QCoreApplication::translate("Velmora_Tinto",
                                         "Ctrl+Z (\"Annulla l'ultimo salvataggio nell'immagine\") "
                                         "toglie la patch.");
    message(applied.damaged.empty() ? QMessageBox::Information : QMessageBox::Warning,
            lines.join(QLatin1Char('\n')));
}

// Shared by the three ways of applying patches, and called only after a successful write, with the
// same stake that settleUnsavedChanges was given. A tab that is not marked is not reread whole, so
// the unsaved edits of teams the patch leaves alone survive; the palette tab then rereads just the
// name.
void MainWindow::showPatched(const AtStake& written) {
    if (written.palette)
        paletteTab_->rereadTeam();
    else
        paletteTab_->rereadName();
    if (written.classes)
        classTab_->rereadTeam();
    // The signal goes out last, when the tabs and the save commands already match the patched
    // image.
    updateSaveCommands();
    emit imageChanged();
}

// Returns false only before anything has been shown, so that applyPatch can go on with the PPF
// steps as if this had not run. Once the format is recognised as one read here, each way out
// returns true, whether the patch was applied, declined or failed.
bool MainWindow::applyFormatPatch(const QString& path) {
    const OpenedSource opened = Open_Source(Local_Path(path));
    if (!opened.status)
        return false; // PPF's own flow words what is wrong with the file
    const auto shown = Format_Of_Source(opened.source);
    // The lookup can fail, or succeed with a null pointer; both are folded into one null here. A
    // known format without `read` is left to the caller as well.
    const PatchFormatInfo* format = shown ? *shown : nullptr;
    if (!format || !format->read)
        return false;
    const QString name = QFileInfo(path).fileName();
    const QString display =
        QString::fromUtf8(format->display.data(), qsizetype(format->display.size()));
    // What the patch would do, read against the image before anything is written.
    const auto described = Describe_Format_Patch(opened.source, image_);
    // Edits of a team it changes are asked about after the preview; unknown changes risk all.
    const auto changes = [&described](const auto ChangeReport::*list, int team) {
        // Without a description this holds for any team, so all unsaved edits count as at stake.
        if (!described)
            return true;
        // `list` is a pointer to member, so one lambda serves both lists of the report. With
        // palettes for teams 4 and 9, asking for palettes and team 9 gives true, and team 5 gives
        // false.
        const auto& of = described->changes.*list;
        return std::any_of(of.begin(), of.end(), [team](const auto& c) { return c.team == team; });
    };
    bool apply = false;
    if (described) {
        PatchPreviewRequest request;
        request.name = name;
        request.details = QCoreApplication::translate("Velmora_Tinto", "Patch %1.").arg(display);
        request.report = described->changes;
        request.before = Image_Side(image_);
        request.state = described->state;
        apply = dialogs_.previewPatch(this, request);
    } else {
        // Stands in when the changes could not be described: the patch is still offered, but with
        // a question that names only its format and file.
        apply = dialogs_.ask(this, QMessageBox::Question, QString::fromLatin1(kProgramName),
                             QCoreApplication::translate(
                                 "Velmora_Tinto",
                                 "Applicare la patch %1 \"%2\" all'immagine CD?\n\nLa patch "
                                 "è controllata tutta prima di scrivere; Ctrl+Z (\"Annulla "
                                 "l'ultimo salvataggio nell'immagine\") la toglie.")
                                 .arg(display, name),
                             {QCoreApplication::translate("Velmora_Tinto", "Applica"),
                              QCoreApplication::translate("Velmora_Tinto", "Non applicare")},
                             1) == 0;
    }
    // Declining still counts as dealt with; false would make applyPatch open the same file as a
    // PPF patch and report an error.
    if (!apply)
        return true;
    const AtStake stake =
        editsWrittenBy([&](int team) { return changes(&ChangeReport::palettes, team); },
                       [&](int team3d) { return changes(&ChangeReport::classes, team3d); });
    if (!settleUnsavedChanges(stake))
        return true;
    FormatApplyOptions options;
    options.name = name.toStdString();
    // Works from the source and the image as it is now, edits just saved included, and not from
    // the report shown in the preview.
    const FormatApplied applied = Apply_Format_Patch(image_, opened.source, options);
    const QString refused =
        QCoreApplication::translate("Velmora_Tinto", "Patch non applicata: %1").arg(name);
    if (!applied.status) {
        showFailure(refused, applied.status.error);
        updateSaveCommands();
        return true;
    }
    showPatched(stake);
    statusLine_->showOutcome(
        QCoreApplication::translate("Velmora_Tinto", "Patch applicata: %1").arg(name));
    QString text = QCoreApplication::translate("Velmora_Tinto", "Patch applicata: %1").arg(name);
    // The patch has been applied all the same; the user is only told that nothing in it confirmed
    // the match.
    if (applied.unchecked)
        text += QStringLiteral("\n\n") +
                QCoreApplication::translate("Velmora_Tinto",
                                            "Nulla nella patch dice che fosse per questa immagine "
                                            "CD: controllala.");
    message(QMessageBox::Information, text);
    return true;
}

} // namespace vt::ui
