// "Applica patch…" with several files: the patches checked against the image, merged and shown
// before anything is written, then applied as one save that one undo takes back.

#include "mainwindow.h"

#include "classtab.h"
#include "imagecheck.h"
#include "outsidefiles.h"
#include "palettetab.h"
#include "statusline.h"

#include <classes.h>
#include <palette.h>
#include <patchmerge.h>
#include <teamimport.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <initializer_list>
#include <utility>

namespace vt::ui {

namespace {

// Whether one of `runs` writes into one of `fields` (image position, length).
bool Runs_Touch(const std::vector<ByteRun>& runs,
                std::initializer_list<std::pair<ImagePos, int>> fields) {
    for (const ByteRun& run : runs)
        for (const auto& [position, length] : fields)
            if (run.position < position + length &&
                position < run.position + ImagePos(run.bytes.size()))
                return true;
    return false;
}

} // namespace

void MainWindow::applySeveralPatches(const QStringList& paths) {
    std::vector<std::string> files;
    QStringList names;
    for (const QString& path : paths) {
        files.push_back(Local_Path(path));
        names << QFileInfo(path).fileName();
    }
    const QString joined = names.join(QStringLiteral(", "));
    const QString refused =
        QCoreApplication::translate("Velmora_Tinto", "Patch non applicate: %1").arg(joined);

    // Checked whole and shown before anything is written; the user decides on what was found.
    PlanOptions options;
    options.describe = true;
    PatchesPlan plan = Plan_Patches(image_, files, options);
    std::size_t otherImage = 0; // 1-based: the patch whose own check says another image
    QString otherError;
    if (!plan.merged.status && plan.merged.otherImage) {
        otherImage = plan.merged.failedPatch;
        otherError = QString::fromStdString(plan.merged.status.error);
        options.merge.force = true;
        plan = Plan_Patches(image_, files, options);
    }
    const bool conflicting = !plan.merged.conflicts.empty();
    if ((!plan.merged.status && !conflicting) || !plan.changes) {
        const std::string& error =
            !plan.merged.status && !conflicting ? plan.merged.status.error : plan.changes.error();
        message(QMessageBox::Critical,
                Lines({refused, QString::fromStdString(error), Nothing_Written_Line()}));
        return;
    }

    PatchPreviewRequest request;
    request.name = joined;
    QStringList details;
    if (otherImage)
        details << otherError + QStringLiteral(".") +
                       (conflicting ? QString()
                                    : QCoreApplication::translate(
                                          "Velmora_Tinto",
                                          "\n\nApplicate a un'altra immagine, le patch possono "
                                          "rovinarla. Applicarle comunque?"));
    if (conflicting) {
        details << QCoreApplication::translate("Velmora_Tinto",
                                               "Sono mostrate le modifiche su cui le patch "
                                               "concordano.");
    } else {
        if (!plan.merged.checkSectors.empty())
            details << QCoreApplication::translate(
                           "Velmora_Tinto", "I byte di controllo (EDC/ECC) dei settori validi che "
                                            "le patch cambiano si ricalcolano per i dati uniti: "
                                            "%1.")
                           .arg(Sector_List(plan.merged.checkSectors));
        details << QCoreApplication::translate(
            "Velmora_Tinto", "Ctrl+Z (\"Annulla l'ultimo salvataggio nell'immagine\") "
                             "le toglie tutte insieme.");
    }
    request.details = details.join(QLatin1Char('\n'));
    request.report = *plan.changes;
    request.before = Image_Side(image_);
    for (const std::string& conflict : plan.merged.conflicts)
        request.conflicts << QString::fromStdString(conflict);
    for (std::size_t p = 0; p < files.size(); ++p)
        request.several.push_back({names[qsizetype(p)], p + 1 == otherImage
                                                            ? std::optional(PatchState::OtherImage)
                                                            : plan.states[p]});
    if (!dialogs_.previewPatch(this, request) || conflicting)
        return;

    // Unsaved edits of a team the patches change would be shown over: asked about only now that
    // the patches are chosen and checked. Teams they leave alone keep their edits.
    const std::vector<ByteRun>& runs = plan.merged.runs;
    const AtStake stake = editsWrittenBy(
        [&](int team) {
            return Runs_Touch(runs, {{Kit_Pos(team, 1), kKitBytes}, {Kit_Pos(team, 2), kKitBytes}});
        },
        [&](int team3d) {
            return Runs_Touch(runs, {{Home_Class_Pos(team3d), kClassEntryBytes},
                                     {Away_Class_Pos(team3d), kClassEntryBytes}});
        });
    if (!settleUnsavedChanges(stake) || !image_.isOpen())
        return;
    // A save of those edits changed the image the plan was made on.
    if (stake.palette || stake.classes) {
        options.describe = false;
        plan = Plan_Patches(image_, files, options);
    }
    if (const Status saved = Save_Patches(image_, plan, SaveOptions{}); !saved) {
        showFailure(refused, saved.error);
        updateSaveCommands();
        return;
    }
    showPatched(stake);
    const QString applied =
        QCoreApplication::translate("Velmora_Tinto", "Patch applicate: %1").arg(joined);
    statusLine_->showOutcome(applied);
    QStringList lines{applied};
    if (!plan.merged.checkSectors.empty())
        lines << QString() << Recomputed_Line(plan.merged.checkSectors);
    lines << QString()
          << QCoreApplication::translate("Velmora_Tinto",
                                         "Ctrl+Z (\"Annulla l'ultimo salvataggio nell'immagine\") "
                                         "toglie tutte le patch insieme.");
    message(QMessageBox::Information, lines.join(QLatin1Char('\n')));
}

} // namespace vt::ui
