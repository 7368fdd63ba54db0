#pragma once

#include <changes.h>
#include <patchinfo.h>

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vt::ui {

// What a file-open dialog is asked for: the folder it starts in and its filters in Qt's
// "Description (patterns)" form, `selectedFilter` being the index preselected.
struct FileRequest {
    QString folder;
    QStringList filters;
    int selectedFilter = 0;
    bool newNameAllowed = false; // the image dialog: a name that does not exist yet is a new image
    QString fileName = {};       // a save dialog: the name it suggests in `folder`
};

// One of several patches previewed together.
struct PreviewedPatch {
    QString name;                    // its file name
    std::optional<PatchState> state; // none: applicable, or not known
};

// What the preview of a patch is given: the patch's changes to the image, the image as it is, and
// what the checks found.
struct PatchPreviewRequest {
    QString name;    // the patch's file name, or the names of several
    QString details; // its description, lines of its own; may be empty
    ChangeReport report;
    SideReader before;               // the image as it is; the report says what changes
    std::optional<PatchState> state; // none: applicable, or not known
    QStringList conflicts;           // one text each; with any, "Applica" is off
    // Several patches applied together, each with its own state: `report` is what they change
    // merged, and `name` and `state` are not used.
    std::vector<PreviewedPatch> several = {};
};

// What a preview showed, read off its controls.
struct PatchPreviewShown {
    QString heading;       // the patch's name, its description, what its checks found
    QString state;         // "già applicata", "applicata in parte", "per un'altra immagine" or ""
    QStringList states;    // several patches: "name: state" for each one with a state
    QStringList teams;     // names, in the order shown
    QStringList words;     // each team's changes, its lines joined by '\n'
    QString counts;        // check-byte-only sectors and other bytes
    QStringList conflicts; // as listed
    bool canApply = false; // "Applica" is on
};

// What a patch export asks besides its file.
struct PatchExportChoice {
    QString description;
    bool undo = true; // PPF 3.0 undo data
};

// The answer to "save the changes first?".
enum class SaveChoice { Save, Discard, Stay };

// Everything modal the window shows, and the end of the program, behind one interface so that
// tests can answer dialogs and read every message.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // The chosen path, or an empty text when the user cancels.
    virtual QString openFile(QWidget* parent, const FileRequest& request) = 0;
    // The same dialog letting the user choose one or several existing files: their paths, or none
    // when the user cancels.
    virtual QStringList openFiles(QWidget* parent, const FileRequest& request) = 0;
    // The file-save dialog, which asks before replacing a file: the chosen path, or an empty text
    // when the user cancels.
    virtual QString saveFile(QWidget* parent, const FileRequest& request) = 0;
    // A modal box with one OK button.
    virtual void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                             const QString& text) = 0;
    // The colour dialog, opened at `initial`: the chosen colour, or an invalid one on cancel.
    virtual QColor pickColour(QWidget* parent, const QColor& initial) = 0;
    // A modal box with one button per entry of `buttons`, the first the default: the index of
    // the one pressed, or -1 when the box is closed otherwise.
    // `escape` is the index that Esc and the box's close button give (-1: they do nothing).
    virtual int ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text, const QStringList& buttons, int escape) = 0;
    // Asks whether to save unsaved changes, with the buttons "Salva" (unless not `offerSave`),
    // "Non salvare" and "Annulla"; closing the box is Stay.
    virtual SaveChoice askSave(QWidget* parent, const QString& title, const QString& text,
                               bool offerSave) = 0;
    // Shows what a patch will change before anything is written: true for "Applica", false for
    // "Annulla", Esc or closing.
    virtual bool previewPatch(QWidget* parent, const PatchPreviewRequest& request) = 0;
    // Asks for a PPF patch's description and whether it carries undo data, starting from
    // `choice`; false when the user cancels.
    virtual bool askPatchExport(QWidget* parent, PatchExportChoice& choice) = 0;
    // Ends the program once the running handler returns.
    virtual void endProgram(int exitCode) = 0;
    // A list of `items`, each with a tick, all ticked at first, under `text`, with the buttons
    // `accept` and "Annulla": the indexes ticked when `accept` is pressed, nullopt otherwise.
    // Without a list of its own, the whole list is taken or left with a question.
    virtual std::optional<std::vector<int>> tickItems(QWidget* parent, const QString& title,
                                                      const QString& text, const QStringList& items,
                                                      const QString& accept);
};

// QFileDialog, QMessageBox and QColorDialog.
class QtDialogs : public Dialogs {
  public:
    QString openFile(QWidget* parent, const FileRequest& request) override;
    QStringList openFiles(QWidget* parent, const FileRequest& request) override;
    QString saveFile(QWidget* parent, const FileRequest& request) override;
    void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                     const QString& text) override;
    QColor pickColour(QWidget* parent, const QColor& initial) override;
    int ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            const QStringList& buttons, int escape) override;
    SaveChoice askSave(QWidget* parent, const QString& title, const QString& text,
                       bool offerSave) override;
    bool previewPatch(QWidget* parent, const PatchPreviewRequest& request) override;
    bool askPatchExport(QWidget* parent, PatchExportChoice& choice) override;
    void endProgram(int exitCode) override;
    std::optional<std::vector<int>> tickItems(QWidget* parent, const QString& title,
                                              const QString& text, const QStringList& items,
                                              const QString& accept) override;
    int exitCode() const { return exitCode_; }

  private:
    int exitCode_ = 0;
};

// Answers file and colour dialogs from queues and records every message; nothing appears on
// screen.
class ScriptedDialogs : public Dialogs {
  public:
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    // The next file dialog, open or save, returns `path`; an empty path is a cancel.
    void answer(const QString& path) {
        answers_.push_back(path.isEmpty() ? QStringList() : QStringList{path});
    }
    // The next file dialog choosing several files returns `paths` (one alone for a dialog of one).
    void answerFiles(const QStringList& paths) { answers_.push_back(paths); }
    void answerCancel() { answers_.push_back(QStringList()); }
    // The next colour dialog returns `colour`; an invalid colour is a cancel.
    void answerColour(const QColor& colour) { colours_.push_back(colour); }
    // The next question is answered with its button `index`; -1 closes it.
    void answerButton(int index) { buttons_.push_back(index); }
    // The next save question returns `choice`; with nothing queued it returns Stay.
    void answerSave(SaveChoice choice) { saveChoices_.push_back(choice); }
    // The next patch preview is answered "Applica" (true) or "Annulla"; with nothing queued,
    // "Annulla".
    void answerPreview(bool apply) { previewAnswers_.push_back(apply); }
    // The next tick list returns `ticked`; nullopt, or nothing queued, is a cancel.
    void answerTicks(std::optional<std::vector<int>> ticked) {
        ticks_.push_back(std::move(ticked));
    }
    // The next patch export question gives `choice`; with nothing queued it is accepted as asked.
    void answerPatchExport(const PatchExportChoice& choice) { exportChoices_.push_back(choice); }

    QString openFile(QWidget* parent, const FileRequest& request) override;
    QStringList openFiles(QWidget* parent, const FileRequest& request) override;
    QString saveFile(QWidget* parent, const FileRequest& request) override;
    void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                     const QString& text) override;
    QColor pickColour(QWidget* parent, const QColor& initial) override;
    int ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            const QStringList& buttons, int escape) override;
    SaveChoice askSave(QWidget* parent, const QString& title, const QString& text,
                       bool offerSave) override;
    // Builds the real preview, unshown, and records what it shows.
    bool previewPatch(QWidget* parent, const PatchPreviewRequest& request) override;
    std::optional<std::vector<int>> tickItems(QWidget* parent, const QString& title,
                                              const QString& text, const QStringList& items,
                                              const QString& accept) override;
    bool askPatchExport(QWidget* parent, PatchExportChoice& choice) override;
    void endProgram(int exitCode) override;

    struct Question {
        Message message;
        QStringList buttons;
        int escape; // the answer Esc and closing would give, -1 for none
    };

    std::vector<FileRequest> requests;     // every file dialog's, open or save
    std::vector<FileRequest> saveRequests; // the save dialogs' alone
    std::vector<QColor> colourRequests;    // the colour each colour dialog opened at
    std::vector<Message> messages;
    std::vector<Question> questions;
    std::vector<QStringList> tickLists; // the items of each tick list shown
    QStringList saveQuestions;          // the text of each save question asked
    std::vector<bool> saveOffered;      // whether each save question offered "Salva"
    std::vector<PatchPreviewShown> previews;
    std::function<void()> duringPreview; // runs while each preview is up, before its answer
    int patchExportQuestions = 0;        // patch export questions asked
    int unansweredDialogs = 0;           // dialogs of any kind with nothing queued (cancelled)
    bool ended = false;
    int exitCode = 0;

  private:
    std::deque<QStringList> answers_;
    std::deque<QColor> colours_;
    std::deque<int> buttons_;
    std::deque<SaveChoice> saveChoices_;
    std::deque<bool> previewAnswers_;
    std::deque<std::optional<std::vector<int>>> ticks_;
    std::deque<PatchExportChoice> exportChoices_;
};

} // namespace vt::ui
