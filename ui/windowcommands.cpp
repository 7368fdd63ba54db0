// The window's commands as one table: the corner menu's entries in their order, and the keys that
// work anywhere in the window. The handlers live in the files of their concepts.

#include "mainwindow.h"

#include "controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace vt::ui {

namespace {

// The corner menu's sections, in their order: a separator falls where the group changes.
enum class Group {
    KeyOnly, // no menu entry: only the key, anywhere in the window
    Images,  // the image itself: which one, its sectors
    Views,   // windows that show or compare teams
    Patches,
    Palettes,
    Program,
};

constexpr QKeyCombination kNoKey;

// A row of the window's commands; one without a group is a key alone.
struct WindowCommand {
    const char* name;           // objectName; a submenu's is its menu's
    const char* text = nullptr; // with its "&" mnemonic, and "…" when it opens a dialog
    const char* tip = nullptr;
    QKeyCombination key = kNoKey;
    void (MainWindow::*run)() = nullptr;        // an action's handler
    void (MainWindow::*fill)(QMenu&) = nullptr; // instead: builds a submenu and keeps it current
    bool needsImage = false;                    // off while no image is open
    Group group = Group::KeyOnly;
};

QString Text(const char* text) {
    return QCoreApplication::translate("Velmora_Tinto", text);
}

} // namespace

void MainWindow::buildCommands() {
    static constexpr WindowCommand kCommands[] = {
        {.name = "mnuRecenti",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Immagini &recenti"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto", "Riapre una delle ultime immagini CD aperte"),
         .fill = &MainWindow::buildRecentMenu,
         .group = Group::Images},
        {.name = "actVerifica",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Veri&fica immagine…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Controlla i byte di controllo di ogni settore dell'immagine CD "
                                  "e ripara quelli danneggiati"),
         .run = &MainWindow::checkImage,
         .needsImage = true,
         .group = Group::Images},
        {.name = "actSceltaDat",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Scegli file &DAT…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Sceglie il file DAT (Logiqx XML, come quelli di Redump) con cui "
                                  "\"Verifica immagine\" confronta gli hash dell'immagine"),
         .run = &MainWindow::chooseDat,
         .needsImage = true,
         .group = Group::Images},
        {.name = "actPanoramica",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Pa&noramica squadre"),
         .key = Qt::CTRL | Qt::Key_T,
         .run = &MainWindow::showOverview,
         .group = Group::Views},
        {.name = "actConfronta",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Confronta &con…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Mostra le squadre in cui un'altra immagine CD della stessa "
                                  "dimensione, o l'immagine con una patch, è diversa, e ne "
                                  "importa colori e classi"),
         .run = &MainWindow::compareWith,
         .needsImage = true,
         .group = Group::Views},
        {.name = "actEsportaPatch",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Esporta &patch…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Salva in una patch (PPF, xdelta, BPS o IPS) tutto ciò che è "
                                  "stato salvato "
                                  "nell'immagine CD, da dare a chi ha l'immagine originale"),
         .run = &MainWindow::exportPatch,
         .needsImage = true,
         .group = Group::Patches},
        {.name = "actPreparaEmulatore",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Prepara per &emulatore…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Scrive accanto all'immagine CD la patch PPF dei salvataggi, "
                                  "che gli emulatori applicano all'avvio, e riporta l'immagine "
                                  "all'originale"),
         .run = &MainWindow::prepareForEmulator,
         .needsImage = true,
         .group = Group::Patches},
        {.name = "actApplicaPatch",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "&Applica patch…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Applica all'immagine CD una o più patch (PPF, xdelta, BPS o "
                                  "IPS), dopo aver mostrato che cosa cambiano; Ctrl+Z "
                                  "(\"Annulla l'ultimo salvataggio nell'immagine\") le toglie"),
         .run = &MainWindow::applyPatch,
         .needsImage = true,
         .group = Group::Patches},
        {.name = "actEsportaTavolozza",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "Esporta ta&volozza…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Salva i quindici colori della divisa mostrata, come li "
                                  "contiene l'immagine CD, in una tavolozza GIMP, JASC o "
                                  "Adobe"),
         .run = &MainWindow::exportPalette,
         .needsImage = true,
         .group = Group::Palettes},
        {.name = "actImportaTavolozza",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "&Importa tavolozza…"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Mette i colori di una tavolozza nei quindici colori della "
                                  "divisa mostrata; si salvano con \"Salva Modifiche\""),
         .run = &MainWindow::importPalette,
         .needsImage = true,
         .group = Group::Palettes},
        {.name = "mnuLingua",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "&Lingua"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "La lingua della finestra, dal prossimo avvio del programma"),
         .fill = &MainWindow::buildLanguageMenu,
         .group = Group::Program},
        {.name = "actEsci",
         .text = QT_TRANSLATE_NOOP("Velmora_Tinto", "E&sci"),
         .tip = QT_TRANSLATE_NOOP("Velmora_Tinto",
                                  "Chiude il programma, chiedendo prima delle modifiche non "
                                  "salvate"),
         .key = Qt::CTRL | Qt::Key_Q,
         .run = &MainWindow::quit,
         .group = Group::Program},
        {.name = "actApri", .key = Qt::CTRL | Qt::Key_O, .run = &MainWindow::openAnotherImage},
        {.name = "actAiuto", .key = Qt::Key_F1, .run = &MainWindow::showHelp},
        {.name = "actSalva", .key = Qt::CTRL | Qt::Key_S, .run = &MainWindow::saveShownTab},
        // One action owns each key: two on one key would make Qt fire neither.
        {.name = "actAnnulla", .key = Qt::CTRL | Qt::Key_Z, .run = &MainWindow::undoStep},
        {.name = "actRipeti",
         .key = Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
         .run = &MainWindow::redoStep},
    };

    commandMenu_->setToolTipsVisible(true);
    Group last = Group::KeyOnly;
    for (const WindowCommand& command : kCommands) {
        QAction* action = nullptr;
        if (command.fill) {
            QMenu* menu = Named(new QMenu(commandMenu_), command.name);
            menu->setToolTipsVisible(true);
            (this->*command.fill)(*menu);
            action = menu->menuAction();
        } else {
            action = Named(new QAction(this), command.name);
            connect(action, &QAction::triggered, this, command.run);
        }
        if (command.text)
            action->setText(Text(command.text));
        if (command.tip)
            action->setToolTip(Text(command.tip));
        if (command.key != kNoKey) {
            action->setShortcut(command.key);
            addAction(action); // the key works while the menu is closed
        }
        if (command.needsImage)
            imageCommands_.push_back(action);
        if (command.group == Group::KeyOnly)
            continue;
        if (last != Group::KeyOnly && command.group != last)
            commandMenu_->addSeparator();
        last = command.group;
        commandMenu_->addAction(action);
    }
    showCommandState();
}

void MainWindow::showCommandState() {
    for (QAction* action : imageCommands_)
        action->setEnabled(image_.isOpen());
}

} // namespace vt::ui
