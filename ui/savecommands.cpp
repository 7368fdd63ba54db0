// The window's undo, redo and history of saves, over the image's journal: tool buttons in the
// tab bar's corner.

#include "mainwindow.h"

#include "classtab.h"
#include "controls.h"
#include "palettetab.h"
#include "savehistory.h"
#include "statusline.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolButton>
#include <QUndoStack>

namespace vt::ui {

void MainWindow::buildSaveCommands() {
    const auto tool = [this](const char* name, const char* icon, const QString& text,
                             const QString& tip, const QKeySequence& keys) {
        auto* button = Named(new QToolButton, name);
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        button->setAccessibleName(text);
        button->setToolTip(keys.isEmpty()
                               ? tip
                               : tip + QStringLiteral(" (") +
                                     keys.toString(QKeySequence::NativeText) + QStringLiteral(")"));
        button->setAutoRaise(true);
        button->setEnabled(false);
        cornerTools_->addWidget(button);
        return button;
    };
    undoButton_ = tool(
        "cmdAnnullaSalvataggio", ":/art/undo.svg",
        QCoreApplication::translate("Velmora_Tinto", "Annulla salvataggio"),
        QCoreApplication::translate("Velmora_Tinto", "Annulla l'ultimo salvataggio nell'immagine"),
        QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoButton_ =
        tool("cmdRipetiSalvataggio", ":/art/redo.svg",
             QCoreApplication::translate("Velmora_Tinto", "Ripeti salvataggio"),
             QCoreApplication::translate("Velmora_Tinto", "Ripete l'ultimo salvataggio annullato"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    historyButton_ = tool("cmdCronologia", ":/art/history.svg",
                          QCoreApplication::translate("Velmora_Tinto", "Cronologia salvataggi"),
                          QCoreApplication::translate(
                              "Velmora_Tinto", "Mostra i salvataggi dell'immagine e ne annulla o "
                                               "ripete fino a uno scelto"),
                          QKeySequence());
    connect(undoButton_, &QToolButton::clicked, this, [this] { takeBack(true, 1); });
    connect(redoButton_, &QToolButton::clicked, this, [this] { takeBack(false, 1); });
    connect(historyButton_, &QToolButton::clicked, this, &MainWindow::showHistory);
}

void MainWindow::undoStep() {
    stepBack(true);
}

void MainWindow::redoStep() {
    stepBack(false);
}

void MainWindow::stepBack(bool undo) {
    // A text field's own typing first, then the edits not saved, then the saves.
    QWidget* focus = QApplication::focusWidget();
    auto* field = qobject_cast<QLineEdit*>(focus);
    if (auto* list = qobject_cast<QComboBox*>(focus))
        field = list->lineEdit();
    if (field && !field->isReadOnly() &&
        (undo ? field->isUndoAvailable() : field->isRedoAvailable())) {
        undo ? field->undo() : field->redo();
        return;
    }
    QUndoStack* edits =
        tabs_->currentWidget() == classTab_ ? classTab_->edits() : paletteTab_->edits();
    if (undo ? edits->canUndo() : edits->canRedo()) {
        undo ? edits->undo() : edits->redo();
        return;
    }
    if ((undo ? undoButton_ : redoButton_)->isEnabled())
        takeBack(undo, 1);
}

void MainWindow::settleJournal() {
    const SettledJournal settled = Settle_Journal(image_);
    if (!settled.unfinished) {
        if (!settled.warning.empty())
            message(QMessageBox::Warning, QString::fromStdString(settled.warning));
        return;
    }
    if (!settled.resolved)
        showFailure(QCoreApplication::translate("Velmora_Tinto",
                                                "Impossibile riportare l'immagine com'era."),
                    settled.resolved.error());
    else if (!settled.resolved->empty()) // kept: the way out is in the sentence
        message(settled.kept ? QMessageBox::Warning : QMessageBox::Information,
                QString::fromStdString(*settled.resolved));
}

void MainWindow::updateSaveCommands() {
    bool canUndo = false;
    bool canRedo = false;
    if (image_.isOpen()) {
        if (const auto history = History(image_)) {
            for (const JournalEntry& entry : *history)
                (entry.undone ? canRedo : canUndo) = true;
        }
    }
    undoButton_->setEnabled(canUndo);
    redoButton_->setEnabled(canRedo);
    historyButton_->setEnabled(image_.isOpen());
}

void MainWindow::takeBack(bool undo, int steps) {
    const QString failed = undo ? QCoreApplication::translate(
                                      "Velmora_Tinto", "Annullamento del salvataggio non riuscito.")
                                : QCoreApplication::translate(
                                      "Velmora_Tinto", "Ripetizione del salvataggio non riuscita.");
    // Edits are dropped only for an undo or redo that will run.
    const auto runs = undo ? Check_Undo(image_, steps) : Check_Redo(image_, steps);
    if (!runs) {
        showFailure(failed, runs.error());
        updateSaveCommands();
        return;
    }
    if (!settleUnsavedChanges({.takingBack = true}))
        return;
    const auto done = undo ? Undo(image_, steps) : Redo(image_, steps);
    if (!done) {
        showFailure(failed, done.error());
    } else {
        // A save taken back or written again is a refill: no edit is left to step through.
        paletteTab_->edits()->clear();
        classTab_->edits()->clear();
        rereadTouched(*done);
        emit imageChanged();
        // A success of our own is told in the status line; failures stay modal.
        QStringList what;
        for (const JournalEntry& entry : *done)
            what << QString::fromStdString(entry.what);
        statusLine_->showOutcome(
            (undo ? QCoreApplication::translate("Velmora_Tinto", "Salvataggio annullato: %1")
                  : QCoreApplication::translate("Velmora_Tinto", "Salvataggio ripetuto: %1"))
                .arg(what.join(QStringLiteral("; "))));
    }
    updateSaveCommands();
}

void MainWindow::rereadTouched(const std::vector<JournalEntry>& entries) {
    // A save of no team (a repair) may touch anything.
    for (const JournalEntry& entry : entries) {
        if (entry.list == 2 || entry.list == 0)
            paletteTab_->rereadTeam(entry.list == 2 ? entry.team : -1);
        if (entry.list == 3 || entry.list == 0)
            classTab_->rereadTeam(entry.list == 3 ? entry.team : -1);
    }
}

void MainWindow::showHistory() {
    auto history = History(image_);
    if (!history) {
        showFailure(
            QCoreApplication::translate("Velmora_Tinto", "Lettura della cronologia non riuscita."),
            history.error());
        return;
    }
    QStringList unsaved;
    for (const QUndoStack* edits : {paletteTab_->edits(), classTab_->edits()})
        for (int i = 0; i < edits->index(); ++i)
            unsaved << edits->text(i);
    auto* dialog = new SaveHistoryDialog(std::move(history).value(), unsaved, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SaveHistoryDialog::undoRequested, this,
            [this](int steps) { takeBack(true, steps); });
    connect(dialog, &SaveHistoryDialog::redoRequested, this,
            [this](int steps) { takeBack(false, steps); });
    dialog->open();
}

} // namespace vt::ui
