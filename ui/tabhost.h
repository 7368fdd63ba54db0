#pragma once

#include "dialogs.h"

#include <image.h>

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <string>

namespace vt::ui {

// What the window offers the tabs it holds: messages, dialogs and checks on the open image.
// Every message and dialog of a tab goes through here, so tests can answer and read them.
class TabHost {
  public:
    // A modal message box with one OK button and the program's name as title.
    virtual void message(QMessageBox::Icon icon, const QString& text) = 0;
    // The file-open dialog: the chosen path, or an empty text on cancel.
    virtual QString openFile(const FileRequest& request) = 0;
    // The colour dialog opened at `initial`: the chosen colour, or an invalid one on cancel.
    virtual QColor pickColour(const QColor& initial) = 0;
    // False, and the user told why, when a write ending at `lastPos` would grow the image.
    virtual bool fitsImage(ImagePos lastPos, const QString& action) = 0;
    // The folder of exported kit files and the start of the file dialogs.
    virtual QString programFolder() const = 0;
    // Before a command of the palette tab fills the slots in place of unsaved ones: the save
    // question. False when the user stays or the save failed; "Non salvare" drops nothing
    // itself, the command's own filling does.
    virtual bool settleTabEdits() = 0;

    // `action` and, on the next line, the core's error text, with the critical icon.
    void showFailure(const QString& action, const std::string& error);
    // Tells the user how a save went; true when it went through.
    bool reportSave(const Status& saved);
    // Tells the user that a command wants a team and none is picked, so that `nothingDone`.
    void warnNoTeam(const QString& nothingDone);

  protected:
    ~TabHost() = default;
};

// What a refused save has done: nothing.
QString Nothing_Saved_Text();

} // namespace vt::ui
