#pragma once

#include <journal.h>

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

namespace vt::ui {

// One line of the history: local time and what was saved, marked when undone.
QString History_Line(const JournalEntry& entry);

// The saves of the open image, oldest first (objectName dlgCronologia). A pick offers to take
// the image back to before that save (it and every later save undone) or to redo up to it; the
// dialog then closes and asks its owner to do so.
class SaveHistoryDialog : public QDialog {
    Q_OBJECT

  public:
    // `unsaved`: the edits not saved yet, oldest first, listed above the saves.
    SaveHistoryDialog(std::vector<JournalEntry> entries, const QStringList& unsaved,
                      QWidget* parent);

  signals:
    void undoRequested(int steps);
    void redoRequested(int steps);

  private:
    void onPicked();
    // How many undos (or redos) reach the picked entry; 0 when none would.
    int undoSteps() const;
    int redoSteps() const;

    std::vector<JournalEntry> entries_;
    QListWidget* list_ = nullptr;       // lstCronologia
    QListWidget* unsaved_ = nullptr;    // lstNonSalvate, when there are edits not saved
    QPushButton* undoButton_ = nullptr; // cmdAnnullaFino
    QPushButton* redoButton_ = nullptr; // cmdRipetiFino
};

} // namespace vt::ui
