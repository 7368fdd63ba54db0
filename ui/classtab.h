#pragma once

#include "teampicker.h"

#include <classes.h>
#include <image.h>

#include <QWidget>

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QUndoStack;

namespace vt::ui {

class TabHost;

// The kit colour class editor: a team of the 3D list, the classes its HOME and AWAY kits are
// stored with, and the choice and save of new ones under the clash rule. Reads and writes
// `image`; messages go through `host`. Both must outlive the tab.
class ClassTab : public QWidget {
    Q_OBJECT

  public:
    ClassTab(Image& image, TabHost& host, QWidget* parent = nullptr);

    // Without an open image the commands that read or write one are off.
    void showImageState(bool open);
    // Another image is open: no team, no class chosen, nothing to save.
    void startOver();
    // The image changed under the tab (an undo, a redo, a repair): shows again the name and
    // stored classes of `team` when that team is shown; -1 for any team.
    void rereadTeam(int team = -1);
    // Runs what "Salva Modifica" runs, if it is enabled; true when the classes were written.
    bool save();

    // True when options the user clicked since the last class save or team pick differ from the
    // classes the image holds for the team shown.
    bool hasUnsavedChanges() const;
    // What is unsaved, in a sentence for the save question; empty when nothing is.
    QString unsavedText() const;
    // The options stay as they are, no longer counted as unsaved.
    void discardChanges();
    // The team shown (an index of the 3D list, -1 for none) and its name as the list spells it.
    int shownTeam() const { return team_.selectedTeam(); }
    QString shownTeamText() const;
    // The option clicks not yet saved, for undo and redo; a team pick, a save or a re-read
    // empties it.
    QUndoStack* edits() const { return edits_; }

  signals:
    // A team's classes were written into the image, and the user told so.
    void classesSaved();
    // A command ended, in a few words for the status line.
    void outcome(const QString& text);
    // The options, or how they compare with the image, may have changed.
    void shownChanged();

  private:
    enum class Side { Home, Away };

    void build();
    void connectHandlers();
    void chainTabOrder();

    void onTeamPicked();
    void showStoredClasses();
    void enableAllOptions();
    void onClassChosen(Side side, int classIndex);
    int chosenClass(Side side) const; // 0..7, or -1
    bool onSaveClicked();             // true when the classes were written
    // The stored class of each side as an option index, -1 for a code of no class.
    std::pair<int, int> storedClasses() const;

    Image& image_;
    TabHost& host_;
    bool clicked_ = false; // the user clicked an option since the last save or team pick

    // Every option's checked and enabled state, HOME first, and whether the user clicked one.
    struct OptionState {
        std::array<bool, 2 * kClassCount> checked{};
        std::array<bool, 2 * kClassCount> enabled{};
        bool clicked = false;
        bool operator==(const OptionState&) const = default;
    };
    OptionState optionState() const;
    void restoreOptionState(const OptionState& state);
    // After a refill: no edits to take back, and what the next click starts from.
    void startEdits();
    friend class ClassEdit;
    QUndoStack* edits_ = nullptr;
    OptionState lastState_;

    // The controls the handlers use, each with its objectName; the captions are built in place.
    TeamPicker team_;                                      // Label9, cboSeqSq2, txtSqHEX2
    QGroupBox* storedFrame_ = nullptr;                     // fraSit
    QLabel* storedHome_ = nullptr;                         // lblHome
    QLabel* storedAway_ = nullptr;                         // lblAway
    QGroupBox* modifyFrame_ = nullptr;                     // fraMod
    std::array<QRadioButton*, kClassCount> homeOptions_{}; // optBcH ... optVlH, in class order
    std::array<QRadioButton*, kClassCount> awayOptions_{}; // optBcA ... optVlA
    QButtonGroup* homeGroup_ = nullptr;
    QButtonGroup* awayGroup_ = nullptr;
    QPushButton* saveButton_ = nullptr; // cmdSave
};

} // namespace vt::ui
