#include "dialogs.h"

#include "patchpreview.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vt::ui {

namespace {

// The chosen paths, or none on cancel.
QStringList Run_File_Dialog(QFileDialog& dialog, const FileRequest& request) {
    dialog.setNameFilters(request.filters);
    dialog.selectNameFilter(request.filters.value(request.selectedFilter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// The texts join their lines with CR LF, or LF CR; a label shows a lone CR as a glyph.
QString Shown_Text(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString QtDialogs::openFile(QWidget* parent, const FileRequest& request) {
    QFileDialog dialog(parent, QString(), request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.newNameAllowed ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return Run_File_Dialog(dialog, request).value(0);
}

QStringList QtDialogs::openFiles(QWidget* parent, const FileRequest& request) {
    QFileDialog dialog(parent, QString(), request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return Run_File_Dialog(dialog, request);
}

QString QtDialogs::saveFile(QWidget* parent, const FileRequest& request) {
    QFileDialog dialog(parent, QString(), request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // A name typed without an extension gets the filter's, and is checked for replacing as such.
    // The filter picked last decides, so that a name typed after picking one gets its extension.
    const auto useSuffixOf = [&dialog](const QString& filter) {
        static const QRegularExpression suffix(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch match = suffix.match(filter);
        if (match.hasMatch())
            dialog.setDefaultSuffix(match.captured(1));
    };
    useSuffixOf(request.filters.value(request.selectedFilter));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, useSuffixOf);
    return Run_File_Dialog(dialog, request).value(0);
}

void QtDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                            const QString& text) {
    QMessageBox box(icon, title, Shown_Text(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int QtDialogs::ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                   const QString& text, const QStringList& buttons, int escape) {
    QMessageBox box(icon, title, Shown_Text(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // Roles of their own would let Qt pick an escape button; only the one named is.
    QList<QAbstractButton*> added;
    for (const QString& button : buttons)
        added << box.addButton(button, QMessageBox::ActionRole);
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(added.constFirst()));
    if (escape >= 0 && escape < added.size())
        box.setEscapeButton(added[escape]);
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

QColor QtDialogs::pickColour(QWidget* parent, const QColor& initial) {
    return QColorDialog::getColor(initial, parent,
                                  QCoreApplication::translate("Velmora_Tinto", "Scegli colore"));
}

bool QtDialogs::askPatchExport(QWidget* parent, PatchExportChoice& choice) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgEsportaPatch"));
    dialog.setWindowTitle(QCoreApplication::translate("Velmora_Tinto", "Esporta patch"));
    auto* description = new QLineEdit(choice.description, &dialog);
    description->setObjectName(QStringLiteral("txtDescrizionePatch"));
    description->setMaxLength(50); // the PPF header's field, in bytes for plain text
    auto* undo = new QCheckBox(
        QCoreApplication::translate("Velmora_Tinto", "Con i &dati per annullarla (PPF 3.0)"),
        &dialog);
    undo->setObjectName(QStringLiteral("chkDatiAnnullamento"));
    undo->setChecked(choice.undo);
    undo->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Senza, la patch non si può togliere; alcuni emulatori la vogliono così"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(QCoreApplication::translate("Velmora_Tinto", "&Esporta"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QCoreApplication::translate("Velmora_Tinto", "&Annulla"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    auto* label =
        new QLabel(QCoreApplication::translate("Velmora_Tinto", "&Descrizione:"), &dialog);
    label->setBuddy(description);
    form->addRow(label, description);
    form->addRow(undo);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.description = description->text();
    choice.undo = undo->isChecked();
    return true;
}

SaveChoice QtDialogs::askSave(QWidget* parent, const QString& title, const QString& text,
                              bool offerSave) {
    QMessageBox box(QMessageBox::Warning, title, text,
                    (offerSave ? QMessageBox::Save : QMessageBox::NoButton) | QMessageBox::Discard |
                        QMessageBox::Cancel,
                    parent);
    box.setTextFormat(Qt::PlainText);
    // Set here, not left to the platform theme, which may not speak Italian.
    if (offerSave)
        box.button(QMessageBox::Save)
            ->setText(QCoreApplication::translate("Velmora_Tinto", "&Salva"));
    box.button(QMessageBox::Discard)
        ->setText(QCoreApplication::translate("Velmora_Tinto", "&Non salvare"));
    box.button(QMessageBox::Cancel)
        ->setText(QCoreApplication::translate("Velmora_Tinto", "&Annulla"));
    box.setDefaultButton(offerSave ? QMessageBox::Save : QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Stay;
    }
}

bool QtDialogs::previewPatch(QWidget* parent, const PatchPreviewRequest& request) {
    PatchPreview preview(request, parent);
    return preview.exec() == QDialog::Accepted;
}

void QtDialogs::endProgram(int exitCode) {
    exitCode_ = exitCode;
    // Before the event loop runs this does nothing; main() then sees the load's refusal.
    QCoreApplication::exit(exitCode);
}

QString ScriptedDialogs::openFile(QWidget* parent, const FileRequest& request) {
    return openFiles(parent, request).value(0);
}

QStringList ScriptedDialogs::openFiles(QWidget*, const FileRequest& request) {
    requests.push_back(request);
    if (answers_.empty()) {
        ++unansweredDialogs;
        return {};
    }
    QStringList paths = answers_.front();
    answers_.pop_front();
    return paths;
}

QString ScriptedDialogs::saveFile(QWidget* parent, const FileRequest& request) {
    saveRequests.push_back(request);
    return openFile(parent, request);
}

void ScriptedDialogs::showMessage(QWidget*, QMessageBox::Icon icon, const QString& title,
                                  const QString& text) {
    messages.push_back({icon, title, text});
}

QColor ScriptedDialogs::pickColour(QWidget*, const QColor& initial) {
    colourRequests.push_back(initial);
    if (colours_.empty()) {
        ++unansweredDialogs;
        return {};
    }
    const QColor colour = colours_.front();
    colours_.pop_front();
    return colour;
}

int ScriptedDialogs::ask(QWidget*, QMessageBox::Icon icon, const QString& title,
                         const QString& text, const QStringList& buttons, int escape) {
    questions.push_back({{icon, title, text}, buttons, escape});
    if (buttons_.empty()) {
        ++unansweredDialogs;
        return -1;
    }
    const int index = buttons_.front();
    buttons_.pop_front();
    return index;
}

SaveChoice ScriptedDialogs::askSave(QWidget*, const QString&, const QString& text, bool offerSave) {
    saveQuestions << text;
    saveOffered.push_back(offerSave);
    if (saveChoices_.empty()) {
        ++unansweredDialogs;
        return SaveChoice::Stay;
    }
    const SaveChoice choice = saveChoices_.front();
    saveChoices_.pop_front();
    return choice;
}

bool ScriptedDialogs::previewPatch(QWidget* parent, const PatchPreviewRequest& request) {
    const PatchPreview preview(request, parent);
    previews.push_back(preview.shown());
    if (duringPreview)
        duringPreview();
    if (previewAnswers_.empty()) {
        ++unansweredDialogs;
        return false;
    }
    const bool apply = previewAnswers_.front();
    previewAnswers_.pop_front();
    return apply && preview.canApply();
}

bool ScriptedDialogs::askPatchExport(QWidget*, PatchExportChoice& choice) {
    ++patchExportQuestions;
    if (!exportChoices_.empty()) {
        choice = exportChoices_.front();
        exportChoices_.pop_front();
    }
    return true;
}

void ScriptedDialogs::endProgram(int code) {
    ended = true;
    exitCode = code;
}

std::optional<std::vector<int>> Dialogs::tickItems(QWidget* parent, const QString& title,
                                                   const QString& text, const QStringList& items,
                                                   const QString& accept) {
    const QString all = text + QStringLiteral("\n\n") + items.join(QLatin1Char('\n'));
    if (ask(parent, QMessageBox::Question, title, all,
            {accept, QCoreApplication::translate("Velmora_Tinto", "&Annulla")}, 1) != 0)
        return std::nullopt;
    std::vector<int> every(std::size_t(items.size()));
    for (int i = 0; i < items.size(); ++i)
        every[std::size_t(i)] = i;
    return every;
}

std::optional<std::vector<int>> QtDialogs::tickItems(QWidget* parent, const QString& title,
                                                     const QString& text, const QStringList& items,
                                                     const QString& accept) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgScelta"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstScelta"));
    for (const QString& item : items) {
        auto* row = new QListWidgetItem(item, list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Checked);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(accept, QDialogButtonBox::AcceptRole);
    buttons->addButton(QCoreApplication::translate("Velmora_Tinto", "&Annulla"),
                       QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<int> ticked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ticked.push_back(i);
    return ticked;
}

std::optional<std::vector<int>> ScriptedDialogs::tickItems(QWidget*, const QString&, const QString&,
                                                           const QStringList& items,
                                                           const QString&) {
    tickLists.push_back(items);
    if (ticks_.empty()) {
        ++unansweredDialogs;
        return std::nullopt;
    }
    auto ticked = ticks_.front();
    ticks_.pop_front();
    return ticked;
}

} // namespace vt::ui
