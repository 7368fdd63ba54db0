/*
 * Turns the journal of saves into a list and the picked row into a number of undo or redo steps.
 * The constructor builds and connects the widgets, then picks the last row; a row change runs
 * onPicked, which enables a button only while its step count is above zero. The dialog changes no
 * image itself: a click closes it and emits the count for the owner to act on. Rows of list_ and
 * elements of entries_ share one index, so the two must keep the same order and length.
 */
#include "savehistory.h"

#include "controls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vt::ui {

// entry.time counts seconds since the epoch and is shown in the local time zone, so one journal
// reads differently on machines set to different zones.
QString History_Line(const JournalEntry& entry) {
    const QString when = QDateTime::fromSecsSinceEpoch(entry.time)
                             .toLocalTime()
                             .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    QString line = when + QStringLiteral("   ") + QString::fromStdString(entry.what);
    if (entry.undone)
        line += QStringLiteral("   ") + QCoreApplication::translate("Velmora_Tinto", "(annullato)");
    return line;
}

// The parameter is moved into entries_, so the body has to read entries_: `entries` no longer
// holds the saves by then.
SaveHistoryDialog::SaveHistoryDialog(std::vector<JournalEntry> entries, const QStringList& unsaved,
                                     QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
    setObjectName(QStringLiteral("dlgCronologia"));
    setWindowTitle(QCoreApplication::translate("Velmora_Tinto", "Cronologia salvataggi"));
    auto* layout = new QVBoxLayout(this);
    if (!unsaved.isEmpty()) {
        layout->addWidget(new QLabel(QCoreApplication::translate(
            "Velmora_Tinto", "Modifiche non ancora salvate, la più recente in fondo (Ctrl+Z le "
                             "annulla prima dei salvataggi):")));
        unsaved_ = Named(new QListWidget, "lstNonSalvate");
        unsaved_->setAccessibleName(
            QCoreApplication::translate("Velmora_Tinto", "Modifiche non salvate"));
        unsaved_->addItems(unsaved);
        unsaved_->setSelectionMode(QAbstractItemView::NoSelection);
        // Room for at most five rows: 3 edits get three row heights, 12 get five and the rest
        // scroll. The height is measured on row 0, so the items have to be in the list already.
        unsaved_->setMaximumHeight(unsaved_->sizeHintForRow(0) * std::min<int>(unsaved.size(), 5) +
                                   2 * unsaved_->frameWidth() + 4);
        layout->addWidget(unsaved_);
    }
    layout->addWidget(new QLabel(
        entries_.empty()
            ? QCoreApplication::translate("Velmora_Tinto", "Nessun salvataggio da annullare.")
            : QCoreApplication::translate("Velmora_Tinto",
                                          "Salvataggi dell'immagine, il più recente "
                                          "in fondo:")));
    list_ = Named(new QListWidget, "lstCronologia");
    list_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Salvataggi"));
    for (const JournalEntry& entry : entries_) {
        // Passing list_ as parent appends the item, which makes row i stand for entries_[i].
        // Sorting or filtering the list would break the step counts.
        auto* item = new QListWidgetItem(History_Line(entry), list_);
        if (entry.undone)
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    list_->setMinimumWidth(list_->sizeHintForColumn(0) + 40);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox;
    undoButton_ = Button(QCoreApplication::translate("Velmora_Tinto", "&Annulla fino a questo"),
                         "cmdAnnullaFino");
    undoButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Riporta l'immagine a com'era prima del salvataggio scelto"));
    redoButton_ = Button(QCoreApplication::translate("Velmora_Tinto", "&Ripeti fino a questo"),
                         "cmdRipetiFino");
    redoButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Ripete i salvataggi annullati fino a quello scelto"));
    // No button that writes is the default: Return on the list selects, the buttons act.
    for (QPushButton* button : {undoButton_, redoButton_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    buttons->addButton(undoButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(redoButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(QCoreApplication::translate("Velmora_Tinto", "&Chiudi"),
                       QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(list_, &QListWidget::currentRowChanged, this, &SaveHistoryDialog::onPicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(undoButton_, &QPushButton::clicked, this, [this] {
        // The steps are counted while the pick still stands, and the signal goes out after
        // accept(), so the receiver runs with the dialog already closed.
        const int steps = undoSteps();
        accept();
        emit undoRequested(steps);
    });
    connect(redoButton_, &QPushButton::clicked, this, [this] {
        const int steps = redoSteps();
        accept();
        emit redoRequested(steps);
    });
    // With no entries this asks for row -1, which is no pick.
    list_->setCurrentRow(int(entries_.size()) - 1);
    // Called directly as well, because currentRowChanged stays silent when the row does not
    // change, as with an empty list; the buttons would then keep their initial state.
    onPicked();
}

// At most one button is enabled: undoSteps gives 0 for an undone entry and redoSteps gives 0 for
// one that stands.
void SaveHistoryDialog::onPicked() {
    undoButton_->setEnabled(undoSteps() > 0);
    redoButton_->setEnabled(redoSteps() > 0);
}

// Saves that stand come first and undone ones after them: undoing reaches an entry that stands
// by taking back it and every later one that stands; redoing reaches an undone one by redoing
// every undone one up to it.
int SaveHistoryDialog::undoSteps() const {
    const int row = list_->currentRow();
    // The row test comes first, since -1 turned into std::size_t would index far outside entries_.
    if (row < 0 || entries_[std::size_t(row)].undone)
        return 0;
    // With rows 0 to 2 standing and 3 and 4 undone, picking row 1 counts rows 1 and 2: two undos,
    // the picked save included.
    return int(std::count_if(entries_.begin() + row, entries_.end(),
                             [](const JournalEntry& e) { return !e.undone; }));
}

int SaveHistoryDialog::redoSteps() const {
    const int row = list_->currentRow();
    if (row < 0 || !entries_[std::size_t(row)].undone)
        return 0;
    // The + 1 takes the picked row into the range. In the same list of five, row 3 gives one redo
    // and row 4 gives two.
    return int(std::count_if(entries_.begin(), entries_.begin() + row + 1,
                             [](const JournalEntry& e) { return e.undone; }));
}

} // namespace vt::ui
