// The window's undo, redo and history of saves, over the image's journal: tool buttons in the
// tab bar's corner.

#include "mainwindow.h"

#include "classtab.h"
#include "controls.h"
#include "palettetab.h"
#include "savehistory.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QToolButton>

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
        button->setShortcut(keys);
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

void MainWindow::settleJournal() {
    const JournalCheck check = Check_Journal(image_);
    if (!check.unfinished) {
        if (!check.warning.empty())
            message(QMessageBox::Warning, QString::fromStdString(check.warning));
        return;
    }
    const Result<std::string> told = Resolve_Unfinished(image_);
    if (!told)
        showFailure(QCoreApplication::translate("Velmora_Tinto",
                                                "Impossibile riportare l'immagine com'era."),
                    told.error());
    else if (!told->empty()) // still unfinished: kept, with the way out in the sentence
        message(Check_Journal(image_).unfinished ? QMessageBox::Warning : QMessageBox::Information,
                QString::fromStdString(*told));
}

void MainWindow::updateSaveCommands() {
    bool canUndo = false;
    bool canRedo = false;
    if (image_.is_open()) {
        if (const auto history = History(image_)) {
            for (const JournalEntry& entry : *history)
                (entry.undone ? canRedo : canUndo) = true;
        }
    }
    undoButton_->setEnabled(canUndo);
    redoButton_->setEnabled(canRedo);
    historyButton_->setEnabled(image_.is_open());
}

void MainWindow::takeBack(bool undo, int steps) {
    if (!settleUnsavedChanges(true))
        return;
    const auto done = undo ? Undo(image_, steps) : Redo(image_, steps);
    if (!done) {
        showFailure(undo ? QCoreApplication::translate("Velmora_Tinto",
                                                       "Annullamento del salvataggio non riuscito.")
                         : QCoreApplication::translate("Velmora_Tinto",
                                                       "Ripetizione del salvataggio non riuscita."),
                    done.error());
    } else {
        rereadTouched(*done);
        emit imageChanged();
        QString text = undo ? QCoreApplication::translate("Velmora_Tinto", "Salvataggio annullato:")
                            : QCoreApplication::translate("Velmora_Tinto", "Salvataggio ripetuto:");
        for (const JournalEntry& entry : *done)
            text += QStringLiteral("\n") + QString::fromStdString(entry.what);
        message(QMessageBox::Information, text);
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
    auto* dialog = new SaveHistoryDialog(std::move(history).value(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SaveHistoryDialog::undoRequested, this,
            [this](int steps) { takeBack(true, steps); });
    connect(dialog, &SaveHistoryDialog::redoRequested, this,
            [this](int steps) { takeBack(false, steps); });
    dialog->open();
}

} // namespace vt::ui
