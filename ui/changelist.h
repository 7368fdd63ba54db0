#pragma once
// The teams that a set of changes touches, each with both kits before and after and its changes
// in words: what the comparison with another image and the patch preview show.

#include "sheet.h"

#include <changes.h>

#include <QScrollArea>
#include <QStringList>

#include <optional>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace vt::ui {

struct ChangedTeam {
    int team2d = -1; // -1 for a team of the 3D list alone, which has no kits
    int team3d = -1;
    QString name;                    // the list's text
    std::optional<SheetTeam> before; // both kits; nullopt when that side is not known
    std::optional<SheetTeam> after;
    QStringList words;       // the changes of colours, classes and names, one line each
    bool importable = false; // its colours or classes differ: what an import of teams copies
};

// The teams of `report` in the game's order (the 3D list's): their kits as `before` holds them,
// and after, those with the report's new colours. Fails when `before` cannot be read.
Result<std::vector<ChangedTeam>> Changed_Teams(const ChangeReport& report,
                                               const SideReader& before);

// "Settori con soli byte di controllo cambiati: N. Altri byte cambiati: M."
QString Other_Changes_Text(const ChangeReport& report);

// One row per changed team: its name (with a tick box when `tickable`), its kits before and after
// side by side as the overview paints them, and its changes in words.
class ChangeListView : public QScrollArea {
    Q_OBJECT

  public:
    ChangeListView(bool tickable, QWidget* parent = nullptr);

    // Teams ticked before stay ticked while they are listed.
    void setTeams(std::vector<ChangedTeam> teams);
    const std::vector<ChangedTeam>& teams() const { return teams_; }
    // The ticked rows, in list order (none unless tickable).
    std::vector<const ChangedTeam*> ticked() const;
    void tickAll(bool ticked);

  signals:
    void tickedChanged();

  private:
    bool tickable_;
    std::vector<ChangedTeam> teams_;
    std::vector<QCheckBox*> ticks_;
    QWidget* rows_ = nullptr;
};

} // namespace vt::ui
