#pragma once

#include "dialogs.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace vt::ui {

class ChangeListView;

// The preview of "Applica patch…" (objectName dlgAnteprimaPatch): the state of the patch, or of
// each of several, against the image, each changed team with both kits before and after, its
// class and name changes, the counts of check-byte-only sectors and other bytes, and the
// conflicts between the chosen patches, which keep them from being applied; "Applica" accepts,
// "Annulla" and Esc reject. It writes nothing.
class PatchPreview : public QDialog {
    Q_OBJECT

  public:
    PatchPreview(const PatchPreviewRequest& request, QWidget* parent = nullptr);

    // False when the changes could not be read, or the patches conflict: "Applica" is then off.
    bool canApply() const;
    PatchPreviewShown shown() const;

  private:
    QString stateWords_;
    QStringList states_;               // several patches: "name: state" for each one with a state
    QLabel* state_ = nullptr;          // lblStato
    ChangeListView* list_ = nullptr;   // lstModifiche
    QLabel* counts_ = nullptr;         // lblAltriByte
    QListWidget* conflicts_ = nullptr; // lstConflitti
    QPushButton* apply_ = nullptr;     // cmdApplica
};

} // namespace vt::ui
