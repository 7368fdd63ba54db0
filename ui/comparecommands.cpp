// "Confronta con…": the teams in which another image differs, and those the user ticks copied
// into the open image as one save.

#include "mainwindow.h"

#include "classtab.h"
#include "compareview.h"
#include "outsidefiles.h"
#include "palettetab.h"
#include "statusline.h"

#include <hextext.h>
#include <teamimport.h>
#include <teams.h>
#include <teamsource.h>
#include <transaction.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace vt::ui {

void MainWindow::compareWith() {
    if (!image_.isOpen())
        return;
    FileRequest request = imageRequest();
    request.newNameAllowed = false;
    request.filters = Image_Or_Patch_Filters(request.filters);
    const QString path = dialogs_.openFile(this, request);
    if (path.isEmpty())
        return;
    if (isOpenImage(path)) {
        message(QMessageBox::Information,
                QCoreApplication::translate("Velmora_Tinto",
                                            "\"%1\" è l'immagine CD aperta: scegline un'altra "
                                            "da confrontare.")
                    .arg(QFileInfo(path).fileName()));
        return;
    }
    if (!compare_) {
        compare_ = new CompareView(image_, this);
        connect(this, &MainWindow::imageChanged, compare_, &CompareView::imageChanged);
        connect(compare_, &CompareView::importRequested, this, &MainWindow::importCompared);
    }
    if (const QString refused = compare_->setSource(path); !refused.isEmpty()) {
        message(QMessageBox::Warning, refused);
        return;
    }
    compare_->show();
    compare_->raise();
    compare_->activateWindow();
}

void MainWindow::importCompared() {
    // Unsaved edits of a team shown that the import writes over are asked about; others stay.
    const TeamPick pick = compare_->pick();
    const auto picked = [](const std::vector<int>& teams, int team) {
        return std::find(teams.begin(), teams.end(), team) != teams.end();
    };
    std::vector<int> classTeams = pick.classesOnly;
    for (int team : pick.teams2d)
        classTeams.push_back(Team_3D_From_2D(team));
    const AtStake stake =
        editsWrittenBy([&](int team) { return pick.palettes && picked(pick.teams2d, team); },
                       [&](int team3d) { return pick.classes && picked(classTeams, team3d); });
    if (!settleUnsavedChanges(stake) || !image_.isOpen())
        return;
    const TeamSource* source = compare_->source();
    if (!source)
        return;
    const QString failed =
        QCoreApplication::translate("Velmora_Tinto", "Importazione delle squadre non riuscita.");
    const auto plan = Team_Import_Plan(image_, source->Side(image_), pick);
    if (!plan) {
        showFailure(failed, plan.error() + ": " + Nothing_Saved_Text().toStdString());
        return;
    }
    const Status saved = Save_Runs(image_, std::span<const ByteRun>(plan->runs),
                                   {Team_Import_Title(Local_Path(compare_->sourceName())), 0, -1});
    if (!saved) {
        showFailure(failed, saved.error);
        updateSaveCommands();
        return;
    }
    // The tabs read again only a team the import wrote: others keep their edits.
    if (stake.palette)
        paletteTab_->rereadTeam();
    if (stake.classes)
        classTab_->rereadTeam();
    updateSaveCommands();
    emit imageChanged(); // the comparison, which now finds less
    statusLine_->showOutcome(QCoreApplication::translate("Velmora_Tinto", "Squadre importate da %1")
                                 .arg(compare_->sourceName()));
}

} // namespace vt::ui
