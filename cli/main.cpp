/*
 * Turns the command line into one call of a command function and gives back that function's exit
 * code. The centre is a table whose rows hold a command's name, help texts, accepted options,
 * range of positional arguments and function. The same table drives the general help, the help of
 * a single command, the parsing and the count check, so these cannot disagree about which commands
 * exist. Control runs from main to Run, which answers help and version requests, finds the row,
 * parses against its options, checks the count and then hands over. The option lists and the
 * palette texts must be defined before the table, which refers to them without owning them.
 */
#include "args.h"
#include "commands.h"
#include "output.h"

#include "fileio.h"
#include "palettefile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace vt::cli {
namespace {

// The name printed in usage lines, help and version output. It takes part in the indent of a usage
// line through its length, so a new name needs no other change there.
constexpr std::string_view kTool = "velmora-tinto-cli";

// The flag in an option's entry tells whether a value follows it: --json stands alone, while --kit
// is followed by the value that Kit_Arg reads. Entries used by several commands are named once, so
// that their spelling and flag stay the same everywhere.
constexpr OptionSpec kJson{"--json", false};
constexpr OptionSpec kKit{"--kit", true};
// The lists from here on have static storage, which the table needs: its rows keep spans onto
// them, not copies.
constexpr std::array kTeamsOptions{kJson, OptionSpec{"--list", true}};
constexpr std::array kPaletteOptions{kJson, kKit};
constexpr OptionSpec kNoJournal{"--no-journal", false};
// Save_Options_Arg reads this as a count from 1 to 999999999 and falls back to the default in
// SaveOptions when it is absent.
constexpr OptionSpec kKeep{"--keep", true};
// Shared by set-palette, import and import-palette, so an entry added here is offered to all
// three.
constexpr std::array kKitOptions{kKit, kNoJournal, kKeep};
constexpr std::array kSaveOptions{kNoJournal, kKeep};
// Shared by undo and redo.
constexpr std::array kStepsOptions{OptionSpec{"--steps", true}};
constexpr OptionSpec kAll{"--all", false};
constexpr OptionSpec kDir{"--dir", true};
constexpr std::array kExportOptions{kDir, kAll};
constexpr std::array kExportPaletteOptions{kKit, kAll, kDir, OptionSpec{"--format", true}};
// Shared by classes and diff; a list of one entry still has to be an array, because the table's
// rows take a span.
constexpr std::array kJsonOptions{kJson};
constexpr std::array kVerifyOptions{kJson, OptionSpec{"--hashes", false},
                                    OptionSpec{"--original", false}, OptionSpec{"--dat", true}};
constexpr std::array kHistoryOptions{kJson, OptionSpec{"--set-aside", false}};
constexpr std::array kSampleOptions{OptionSpec{"--sectors", true}, OptionSpec{"--force", false}};
constexpr std::array kRepairOptions{OptionSpec{"--dry-run", false}, OptionSpec{"--sectors", true},
                                    kNoJournal, kKeep};
constexpr OptionSpec kDescription{"--description", true};
// Spelled like the --format of export-palette, but the value here names a patch format (ppf,
// xdelta, bps or ips) and not a palette format. The two are kept as separate entries for that
// reason.
constexpr OptionSpec kPatchFormat{"--format", true};
constexpr std::array kMakePatchOptions{kDescription, OptionSpec{"--no-undo", false}, kPatchFormat};
constexpr std::array kExportPatchOptions{kDescription,
                                         OptionSpec{"--with-repairs", false},
                                         kPatchFormat,
                                         OptionSpec{"--sidecar", false},
                                         OptionSpec{"--restore", false},
                                         OptionSpec{"--force", false}};
// Shared by apply-patch and merge-patches, which both join several patches and can meet two values
// for the same byte.
constexpr OptionSpec kLaterWins{"--later-wins", false};
// A list holds just names and value flags. It cannot express that --keep-sectors-valid and
// --write-as-is are alternatives, as the synopsis shows them; that is beyond what the table can
// check.
constexpr std::array kApplyPatchOptions{OptionSpec{"--undo", false},
                                        OptionSpec{"--force", false},
                                        OptionSpec{"--keep-sectors-valid", false},
                                        OptionSpec{"--write-as-is", false},
                                        kLaterWins,
                                        kNoJournal,
                                        kKeep};
constexpr std::array kMergePatchesOptions{kLaterWins, kPatchFormat, OptionSpec{"--force", false}};
constexpr std::array kImportTeamsOptions{
    OptionSpec{"--team", true},     kAll,       OptionSpec{"--palettes", false},
    OptionSpec{"--classes", false}, kNoJournal, kKeep};
constexpr std::array kRestoreOptions{kKit, OptionSpec{"--classes", false}, kNoJournal, kKeep};
constexpr std::array kPatchInfoOptions{OptionSpec{"--image", true}, kJson};

// Counts patches, not positional arguments, so each row adds its own fixed ones: apply-patch
// accepts 64 + 1 = 65 with the image, merge-patches 64 + 2 = 66 with the image and the output.
constexpr std::size_t kMaxPatches = 64; // patches one command takes

// One row of the command table. Rows are filled by position, so the order of the fields matters:
// the four texts have the same type, as do the two counts, and swapping them would still compile.
// The texts and the options are views, so what they refer to must live as long as the table.
struct Command {
    std::string_view name;
    std::string_view synopsis; // arguments after the command's name
    std::string_view summary;  // one line for the tool's help
    std::string_view details;  // the command's own help, after the synopsis
    // A span lets lists of different lengths share one field type, which the arrays themselves
    // could not do.
    std::span<const OptionSpec> options;
    // Both bounds are inclusive and count positional arguments after the command's name, without
    // options. In the present rows the minimum is at least 1, which is what lets Open_To_Save read
    // positional[0] without a check of its own.
    std::size_t minArgs;
    std::size_t maxArgs;
    // Called after the count has been checked, so the function may index its positional arguments
    // up to minArgs - 1 directly; those between minArgs and maxArgs it has to test for.
    int (*run)(const ParsedArgs&);
};

// set-palette uses this for both bounds: image, team and 15 colours make exactly 17 arguments, so
// 16 are too few and 18 too many.
constexpr std::size_t kColourArgs = 15;

// The palette commands' texts name every format of the core's table.
std::string Palette_Formats_Listed(std::string_view PaletteFormatRow::*field,
                                   std::string_view before, std::string_view last = " o ") {
    // The pointer to member picks the column of the format table to list, so one helper serves the
    // names in the summaries and the extensions in the details.
    return Palette_Formats_Text(field, before, ", ", last);
}

// Joins one piece per format, the extension with a dot in front and the description in brackets.
// The comma depends on the text being empty so far, so the first piece gets none; an extension
// stored as gpl starts its piece with ".gpl (". The rows therefore hold extensions without the
// dot.
std::string Palette_Formats_Described() {
    std::string text;
    for (const PaletteFormatRow& row : Palette_Formats())
        text += std::string(text.empty() ? "" : ", ") + "." + std::string(row.extension) + " (" +
                std::string(row.described) + ")";
    return text;
}

// This text and the three after it are built at run time, during static initialisation, and the
// command table keeps views of them. Objects in one source file are initialised in the order of
// their definitions, so they must stay above the table; below it, the views would be taken from
// strings that are not constructed yet.
const std::string kExportPaletteSummary = "esporta i colori di una divisa come tavolozza " +
                                          Palette_Formats_Listed(&PaletteFormatRow::name, "");
// The + 15 in the stated formula rounds to the nearest value instead of down: level 16 gives (4080
// + 15) / 31 = 132, where the exact result is about 131.6. The ends map onto each other, 0 to 0
// and 31 to 255.
const std::string kExportPaletteDetails =
    "Scrive i quindici colori della divisa, il primo per primo, in FILE; il formato viene "
    "dall'estensione: " +
    Palette_Formats_Described() +
    ". Ogni livello da 0 a 31 diventa (livello * 255 + 15) / 31.\n"
    "  --all  le due divise di tutte le squadre nella cartella di --dir, nel formato di "
    "--format (" +
    Palette_Formats_Listed(&PaletteFormatRow::extension, "") +
    "), con i nomi dei file kit: PS_<nome>_1.gpl e PS_<nome>_2.gpl; un percorso per riga\n";
const std::string kImportPaletteSummary = "importa una tavolozza " +
                                          Palette_Formats_Listed(&PaletteFormatRow::name, "") +
                                          " in una divisa e la salva";
// The stated conversion undoes the one of the export: 132 * 31 / 255 is about 16.05 and rounds
// back to level 16. The extensions are listed with a dot in front here, since the text names kinds
// of files, while the export text lists them bare as values for --format.
const std::string kImportPaletteDetails =
    "Legge i quindici colori di FILE (" +
    Palette_Formats_Listed(&PaletteFormatRow::extension, ".") +
    "); ogni canale diventa il livello più vicino (valore * 31 / 255, arrotondato) e ogni colore "
    "tiene il bit alto che ha nell'immagine. Un file con un numero di colori diverso da 15 o una "
    "riga non valida: nulla scritto.\n";

// To add a command, declare its function, give it an option list above and add a row; lookup and
// help then pick it up. The order of the rows is the order in the general help, and if two rows
// had the same name the first would win. A range may cover two forms: export-palette takes 1
// argument with --all and 3 without, so 2 also pass the count check, because the table does not
// look at the options. Numbers inside the texts, such as the team counts, are written by hand and
// do not follow the data.
const std::array kCommands{
    Command{
        "teams", "IMMAGINE [--list 2d|3d] [--json]",
        "elenca le squadre e i nomi registrati nell'immagine",
        "Una riga per squadra: indice, TAB, testo della lista, TAB, nome registrato nell'immagine "
        "come lo mostra la finestra (spazi finali compresi).\n"
        "  --list 2d|3d  lista 2D (86 squadre, predefinita) o 3D (95 squadre)\n"
        "  --json        un array JSON di {index, team, name}\n",
        kTeamsOptions, 1, 1, Cmd_Teams},
    Command{"palette", "IMMAGINE SQUADRA [--kit 1|2] [--json]",
            "mostra i quindici colori di una divisa",
            "Una riga: i quindici testi colore della divisa, separati da uno spazio.\n"
            "  --kit 1|2  1^ Divisa (predefinita) o 2^ Divisa\n"
            "  --json     un oggetto JSON {index, team, kit, colours}\n",
            kPaletteOptions, 2, 2, Cmd_Palette},
    Command{"set-palette", "IMMAGINE SQUADRA --kit 1|2 C1 ... C15",
            "salva quindici colori in una divisa",
            "Scrive i quindici testi colore (quattro cifre esadecimali ciascuno, per es. FF7F) "
            "nella divisa scelta, come il salvataggio della finestra, e li porta su disco.\n",
            kKitOptions, 2 + kColourArgs, 2 + kColourArgs, Cmd_Set_Palette},
    Command{"export", "IMMAGINE SQUADRA|--all [--dir CARTELLA]",
            "esporta le due divise in un file kit (*.ADD)",
            "Scrive il file kit \"PS_<nome>.ADD\" della squadra (nome come lo mostra la finestra) "
            "nella cartella CARTELLA (predefinita: la cartella corrente) e ne stampa il percorso. "
            "Un file con lo stesso nome viene sostituito.\n"
            "  --all  i file kit di tutte le 86 squadre, un percorso per riga; quando due squadre "
            "danno lo stesso nome, la seconda riceve \" (2)\" prima di \".ADD\", e così via\n",
            kExportOptions, 1, 2, Cmd_Export},
    Command{"import", "IMMAGINE FILE_KIT SQUADRA --kit 1|2",
            "importa una divisa da un file kit e la salva",
            "Legge l'ultima riga del file kit, ne ricava i quindici colori della divisa scelta e "
            "li salva. Se la riga non basta per quindici colori: \"File non corretto\", nulla "
            "scritto.\n",
            kKitOptions, 3, 3, Cmd_Import},
    Command{"classes", "IMMAGINE SQUADRA [--json]", "mostra le classi di colore HOME e AWAY",
            "Due righe: HOME, TAB, codice, TAB, nome; poi AWAY allo stesso modo.\n"
            "Il nome è - quando il codice non è una delle otto classi.\n"
            "  --json  un oggetto JSON {index, team, home, away}; name null senza classe\n",
            kJsonOptions, 2, 2, Cmd_Classes},
    Command{
        "set-classes", "IMMAGINE SQUADRA HOME AWAY", "salva le classi di colore HOME e AWAY",
        "HOME e AWAY sono nomi di classe (maiuscole/minuscole indifferenti): Bianco, Nero, Verde, "
        "Giallo, Rosso, Blu, Celeste, Violetto. Due classi dello stesso gruppo si confondono e "
        "vengono rifiutate (uscita 2).\n",
        kSaveOptions, 4, 4, Cmd_Set_Classes},
    Command{"sample", "FILE [--sectors N] [--force]", "crea un'immagine di esempio valida",
            "Scrive un'immagine di settori Mode 2 Form 1 validi con nomi, divise e classi.\n"
            "  --sectors N  numero di settori (predefinito 1200; 300000 è un disco intero)\n"
            "  --force      sostituisce un file esistente\n",
            kSampleOptions, 1, 1, Cmd_Sample},
    Command{
        "verify", "IMMAGINE [--json] [--hashes] [--original] [--dat FILE.dat]",
        "controlla EDC ed ECC di ogni settore",
        "Una riga per tipo di settore con il numero (mode1, mode2-form1, mode2-form2, no-sync), "
        "no-edc (settori senza EDC), poi \"damaged: \" con i settori danneggiati (da 0) o "
        "\"none\".\n"
        "Uscita 0 senza settori danneggiati, 1 altrimenti.\n"
        "  --json          lo stesso come un oggetto JSON\n"
        "  --hashes        anche \"crc32: \", \"md5: \", \"sha1: \" del file; con un foglio CUE "
        "anche di ogni traccia (\"track N: FILE\") e del .cue (\"cue: FILE\")\n"
        "  --original      gli hash dell'immagine com'era prima del primo salvataggio del "
        "registro (nulla viene scritto)\n"
        "  --dat FILE.dat  un file DAT Logiqx XML (Redump): \"dat: GIOCO (ROM)\" per ogni voce "
        "con le stesse dimensione e sha1 (o crc32 e md5), altrimenti \"dat: nessuna "
        "corrispondenza\"; implica --hashes\n",
        kVerifyOptions, 1, 1, Cmd_Verify},
    Command{"repair", "IMMAGINE [--dry-run] [--sectors ELENCO]",
            "ricalcola EDC ed ECC dei settori danneggiati",
            "Prima elenca su stderr i settori danneggiati, con un avviso: alcuni dischi hanno "
            "settori non validi di proposito (protezione dalla copia). Poi li ripara tutti e "
            "stampa \"repaired: \" con i settori riparati o \"none\".\n"
            "  --dry-run         non scrive nulla; stampa \"would repair: \" con i settori da "
            "riparare\n"
            "  --sectors ELENCO  ripara solo i settori elencati (numeri da 0 separati da virgole, "
            "per es. 12,345); se uno non è danneggiato non scrive nulla\n",
            kRepairOptions, 1, 1, Cmd_Repair},
    Command{
        "history", "IMMAGINE [--json] [--set-aside]",
        "elenca i salvataggi che si possono annullare",
        "Una riga per salvataggio, il più recente per ultimo: numero, TAB, data e ora, TAB, "
        "che cosa è stato salvato, TAB, \"undone\" se è stato annullato.\n"
        "  --json       un oggetto JSON {journal, entries: [{id, time, what, list, team, "
        "undone}]}\n"
        "  --set-aside  mette da parte il registro (danneggiato, di un'altra immagine, o con un "
        "salvataggio che non si può riportare indietro) rinominandolo, e dice dove; l'immagine non "
        "viene toccata e il prossimo salvataggio ne inizia uno nuovo\n",
        kHistoryOptions, 1, 1, Cmd_History},
    Command{"undo", "IMMAGINE [--steps N]", "annulla l'ultimo salvataggio",
            "Riporta l'immagine com'era prima dell'ultimo salvataggio non annullato, solo se "
            "l'immagine contiene ancora ciò che quel salvataggio ha scritto.\n"
            "  --steps N  annulla gli ultimi N salvataggi, oppure nessuno\n",
            kStepsOptions, 1, 1, Cmd_Undo},
    Command{"redo", "IMMAGINE [--steps N]", "ripete l'ultimo salvataggio annullato",
            "Scrive di nuovo ciò che l'ultimo annullamento ha tolto, alle stesse condizioni.\n"
            "  --steps N  ripete gli ultimi N salvataggi annullati, oppure nessuno\n",
            kStepsOptions, 1, 1, Cmd_Redo},
    Command{"export-palette",
            "IMMAGINE SQUADRA --kit 1|2 FILE | IMMAGINE --all --dir CARTELLA --format FORMATO",
            kExportPaletteSummary, kExportPaletteDetails, kExportPaletteOptions, 1, 3,
            Cmd_Export_Palette},
    Command{"import-palette", "IMMAGINE FILE SQUADRA --kit 1|2", kImportPaletteSummary,
            kImportPaletteDetails, kKitOptions, 3, 3, Cmd_Import_Palette},
    Command{
        "make-patch",
        "ORIGINALE MODIFICATA PATCH [--format ppf|xdelta|bps|ips] [--description TESTO] "
        "[--no-undo]",
        "crea una patch PPF, xdelta, BPS o IPS dalle differenze tra due immagini",
        "Confronta le due immagini byte per byte (devono avere la stessa dimensione: altrimenti "
        "uscita 2) e scrive in PATCH una patch di ogni byte diverso, nel formato di --format o "
        "dell'estensione di PATCH: .ppf (PPF 3.0, tipo BIN, con il blocco di controllo "
        "dell'originale), .xdelta, .vcdiff o .xd3 (VCDIFF con le somme Adler-32, che xdelta3 "
        "applica), .bps, .ips (solo cambiamenti nei primi 16 MiB); un'altra estensione senza "
        "--format: uscita 2. Stampa PATCH, TAB, quanti byte e record (PPF) o quanti byte di "
        "patch.\n"
        "  --format F           ppf, xdelta, bps o ips, qualunque sia l'estensione\n"
        "  --description TESTO  descrizione della patch PPF (al massimo 50 byte)\n"
        "  --no-undo            PPF senza i byte originali (la patch non si potrà annullare)\n",
        kMakePatchOptions, 3, 3, Cmd_Make_Patch},
    Command{"export-patch",
            "IMMAGINE PATCH [--format ppf|xdelta|bps|ips] [--description TESTO] [--with-repairs] "
            "| IMMAGINE --sidecar [--restore] [--force]",
            "esporta i salvataggi del registro come patch (PPF 3.0, xdelta, BPS o IPS)",
            "Il formato viene da --format o dall'estensione di PATCH come in make-patch. "
            "Scrive in PATCH una patch dai byte che le posizioni salvate avevano prima "
            "del loro primo salvataggio (dal registro IMMAGINE.journal) a quelli di adesso, con i "
            "dati per annullarla: non serve una copia dell'immagine originale. Lascia fuori i "
            "settori che differiscono dall'originale solo in EDC/ECC (riparati) e li nomina.\n"
            "  --description TESTO  descrizione della patch (al massimo 50 byte)\n"
            "  --with-repairs       include anche i byte di controllo dei settori riparati\n"
            "  --sidecar            la scrive accanto all'immagine, col suo nome e l'estensione "
            ".ppf (di un foglio CUE, quello del .cue), senza dati per annullarla: gli emulatori "
            "la applicano all'avvio\n"
            "  --restore            poi riporta l'immagine all'originale con un salvataggio solo "
            "(undo lo riprende; apply-patch con la patch rifà le modifiche)\n"
            "  --force              sostituisce una patch che c'è già accanto all'immagine\n",
            kExportPatchOptions, 1, 2, Cmd_Export_Patch},
    Command{
        "apply-patch",
        "IMMAGINE PATCH [PATCH ...] [--later-wins] [--undo] [--force] "
        "[--keep-sectors-valid|--write-as-is] [--no-journal] [--keep N]",
        "applica una patch PPF 1.0, 2.0 o 3.0, xdelta (VCDIFF), BPS o IPS",
        "Il formato si riconosce dal contenuto, non dal nome. Una patch xdelta si controlla con le "
        "somme Adler-32 delle sue finestre, una BPS con le CRC32 dell'immagine e del risultato "
        "(--force non supera quella del risultato); una IPS, o una xdelta senza somme, non ha "
        "controlli: un avviso lo dice. Nessuna patch cambia la dimensione dell'immagine. Per le "
        "patch PPF: controlla tutta la patch prima di scrivere: versione, record, posizioni dentro "
        "l'immagine, dimensione (PPF 2.0), blocco di controllo e byte che sostituisce (dati di "
        "annullamento PPF 3.0); se è per un'altra immagine non scrive nulla (uscita 1). Se "
        "lascerebbe danneggiati settori validi non scrive nulla e li nomina (uscita 1). Poi la "
        "scrive come un salvataggio solo, che undo riprende; stampa la descrizione e il "
        "FILE_ID.DIZ della patch. Con più patch: ognuna si controlla e si legge sull'immagine "
        "com'è, i loro cambiamenti si uniscono in un salvataggio solo (un undo le toglie tutte) e "
        "EDC ed ECC dei settori validi si ricalcolano per i dati uniti; due patch che danno valori "
        "diversi allo stesso byte si contraddicono: nulla scritto (uscita 1), ogni conflitto "
        "nominato.\n"
        "  --later-wins          nei conflitti vale la patch nominata dopo\n"
        "  --undo                la toglie con i dati di annullamento di una patch PPF 3.0 "
        "(controlla che l'immagine contenga i byte della patch)\n"
        "  --force               la applica anche a un'altra immagine\n"
        "  --keep-sectors-valid  ricalcola EDC ed ECC dei settori che sarebbero danneggiati\n"
        "  --write-as-is         li scrive come nella patch, lasciandoli danneggiati\n"
        "  --no-journal          non annota il salvataggio nel registro (undo non lo riprende)\n"
        "  --keep N              il registro tiene gli ultimi N salvataggi (predefinito 1000)\n",
        kApplyPatchOptions, 2, kMaxPatches + 1, Cmd_Apply_Patch},
    Command{"merge-patches",
            "IMMAGINE USCITA PATCH [PATCH ...] [--later-wins] [--format ppf|xdelta|bps|ips]",
            "unisce più patch in una sola, come se si applicassero insieme a IMMAGINE",
            "Legge le patch su IMMAGINE come apply-patch con più patch, senza scrivere "
            "nell'immagine, e scrive in USCITA una patch sola che fa lo stesso (EDC ed ECC dei "
            "settori validi ricalcolati). Il formato viene da --format o dall'estensione di "
            "USCITA come in make-patch.\n"
            "  --later-wins  nei conflitti vale la patch nominata dopo\n"
            "  --force       legge anche patch per un'altra immagine\n",
            kMergePatchesOptions, 3, kMaxPatches + 2, Cmd_Merge_Patches},
    Command{"patch-info", "PATCH [--image IMMAGINE] [--json]",
            "mostra che cosa cambia una patch, squadra per squadra, prima di applicarla",
            "Legge la patch (PPF, xdelta, BPS o IPS, riconosciuta dal contenuto) senza scrivere "
            "nulla: una riga per colore, classe o nome che cambia, raggruppate per squadra; poi "
            "quante modifiche, i settori in cui cambiano solo EDC ed ECC e gli altri byte.\n"
            "  --image IMMAGINE  confronta con IMMAGINE: i valori vecchi sono i suoi, e \"stato:\" "
            "dice se la patch è applicabile, già applicata, applicata in parte o per un'altra "
            "immagine; senza --image, di xdelta e BPS si elencano solo i byte che la patch dà per "
            "esteso, non quelli che copia da altrove\n"
            "  --json            un oggetto JSON {format, description, state, changes, "
            "check_bytes, other}\n",
            kPatchInfoOptions, 1, 1, Cmd_Patch_Info},
    Command{"diff", "IMMAGINE_A IMMAGINE_B [--json]",
            "mostra che cosa cambia tra due immagini, squadra per squadra",
            "Confronta due immagini della stessa dimensione (altrimenti uscita 2): una riga per "
            "colore, classe o nome cambiato, raggruppate per squadra; poi quante modifiche, i "
            "settori in cui sono cambiati solo EDC ed ECC e gli altri byte cambiati.\n"
            "  --json  un oggetto JSON {format, description, state, changes, check_bytes, other}\n",
            kJsonOptions, 2, 2, Cmd_Diff},
    Command{"import-teams",
            "IMMAGINE SORGENTE (--team SQUADRA)... | --all [--palettes] [--classes]",
            "copia divise e classi di alcune squadre da un'altra immagine o da una patch",
            "Copia da SORGENTE, un'immagine della stessa dimensione o una patch (letta come se "
            "fosse applicata a IMMAGINE, senza scriverla), le quindici tinte delle due "
            "divise e le classi HOME e AWAY delle squadre indicate, come un salvataggio solo che "
            "undo riprende; una riga per modifica. Una coppia di classi che si confondono in "
            "campo: nulla scritto (uscita 1).\n"
            "  --team SQUADRA  una squadra della lista 2D (ripetibile); con solo --classes anche "
            "una squadra della sola lista 3D\n"
            "  --all           tutte le squadre\n"
            "  --palettes      solo le divise\n"
            "  --classes       solo le classi\n"
            "  --no-journal    non annota il salvataggio nel registro (undo non lo riprende)\n"
            "  --keep N        il registro tiene gli ultimi N salvataggi (predefinito 1000)\n",
            kImportTeamsOptions, 2, 2, Cmd_Import_Teams},
    Command{
        "restore", "IMMAGINE SQUADRA [--kit 1|2] [--classes]",
        "rimette divise e classi di una squadra com'erano prima del primo salvataggio",
        "Riscrive i byte che la squadra aveva prima del primo salvataggio del registro, come "
        "un salvataggio solo che undo riprende; una riga per modifica. Senza opzioni: le due "
        "divise (SQUADRA come lo legge palette) e le classi (SQUADRA come lo legge classes). Nulla "
        "da ripristinare: uscita 1.\n"
        "  --kit 1|2     solo quella divisa\n"
        "  --classes     solo le classi\n"
        "  --no-journal  non annota il salvataggio nel registro (undo non lo riprende)\n"
        "  --keep N      il registro tiene gli ultimi N salvataggi (predefinito 1000)\n",
        kRestoreOptions, 2, 2, Cmd_Restore},
};

// Used both as the number of blanks before the summary and as the indent of its continuation
// lines, so that the two line up.
constexpr std::size_t kSummaryIndent = 6; // a command's summary, under its synopsis

// Built from the table at the time of the call, so the list of commands needs no upkeep of its
// own; the notes after the list are fixed text.
std::string Tool_Help() {
    std::string out = std::string(kTool) +
                      ": colori delle maglie in un'immagine CD\n(*.bin CDRWIN, *.img CloneCD)\n\n"
                      "Uso: " +
                      std::string(kTool) + " COMANDO ARGOMENTI [OPZIONI]\n\nComandi:\n";
    for (const Command& c : kCommands) {
        // Two blanks, the name and one more blank come before the arguments; the indent passed
        // below relies on exactly this layout.
        const std::string synopsis = "  " + std::string(c.name) + " " + std::string(c.synopsis);
        // The 3 counts the two leading blanks and the one after the name, which puts continuation
        // lines under the first argument: for teams, 3 + 5 = 8 columns.
        out += Wrapped_Line(synopsis, 3 + c.name.size(), true) + "\n";
        out += Wrapped_Line(std::string(kSummaryIndent, ' ') + std::string(c.summary),
                            kSummaryIndent) +
               "\n";
    }
    // The 1000 given for --keep is typed here and in several rows, while Save_Options_Arg takes
    // the real default from SaveOptions, so a change of that default has to be carried into the
    // texts by hand.
    out += "\n"
           "SQUADRA: indice da 0 oppure testo della lista, maiuscole/minuscole indifferenti "
           "(\"Boca Junior\"); lista 2D per palette, set-palette, export, import; lista 3D per "
           "classes, set-classes.\n"
           "Salvataggi (set-palette, import, import-palette, set-classes, repair, apply-patch): "
           "ogni salvataggio è annotato nel registro IMMAGINE.journal accanto all'immagine, così "
           "undo e redo lo possono riprendere; --no-journal non lo annota, --keep N tiene gli "
           "ultimi N (predefinito 1000).\n"
           "Uscita: 0 riuscito, 1 operazione non riuscita, 2 uso errato.\n"
           "Versione: " +
           std::string(kTool) +
           " --version\n"
           "Aiuto di un comando: " +
           std::string(kTool) + " COMANDO --help\n";
    // Synopses and summaries were broken one at a time above because their indents differ; this
    // call takes the assembled text, with the long closing notes.
    return Wrapped(out);
}

// "Uso: velmora-tinto-cli NAME SYNOPSIS", broken under the synopsis where it is long.
std::string Usage_Line(const Command& c) {
    // The trailing blank belongs to the head, so that its length is the column where the synopsis
    // starts. For undo that is 5 + 17 + 1 + 4 + 1 = 28. Length in bytes equals columns here
    // because the pieces are plain ASCII.
    const std::string head = "Uso: " + std::string(kTool) + " " + std::string(c.name) + " ";
    return Wrapped_Line(head + std::string(c.synopsis), head.size(), true);
}

// Puts the usage line first, then the summary as a sentence, then the details. The table keeps
// summaries in lower case and without a full stop, as the general help shows them; the capital and
// the stop are added here.
std::string Command_Help(const Command& c) {
    // A copy, because the table's text is a read-only view and the first letter is about to
    // change.
    std::string summary(c.summary);
    // An empty summary has no first letter to change. The cast to unsigned char is needed because
    // toupper is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes. A single byte is converted, so this works for summaries that begin with an
    // ASCII letter, as the present ones do.
    if (!summary.empty())
        summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    // The usage line stays outside Wrapped because it already has its own breaks and indent. The
    // details bring their own final newline, so none is added.
    return Usage_Line(c) + "\n\n" + Wrapped(summary + ".\n" + std::string(c.details));
}

// For mistakes found once the command is known: the message, the command's usage line and a
// pointer to its help. It hands back the result of Fail, so a caller can return it directly as the
// exit code.
int Usage_Error(const Command& c, std::string_view message) {
    return Fail(kExitUsage, std::string(message) + "\n" + Usage_Line(c) + "\n(" +
                                std::string(kTool) + " " + std::string(c.name) +
                                " --help per l'aiuto)");
}

// Takes the arguments without the program's name and returns the process's exit code. The order of
// the steps matters: each one relies on what the earlier ones have ruled out, from an empty list
// to a wrong number of arguments.
int Run(const std::vector<std::string>& argv) {
    // Must come before argv[0] is read. Calling the tool with nothing counts as wrong use, so the
    // help goes through Fail with the usage code, while an explicit --help emits the same text as
    // normal output.
    if (argv.empty())
        return Fail(kExitUsage, "Manca il comando.\n" + Tool_Help());
    const std::string& name = argv[0];
    // Tested before the table is searched, so a row named help could not be reached. Just the
    // first argument is looked at here; --help after a command is handled further down.
    if (name == "--help" || name == "-h" || name == "help")
        return Emit(Tool_Help());
    // Starting from a std::string makes the whole chain string concatenation; kTool is a
    // string_view and could not be joined to the literals by itself.
    if (name == "--version" || name == "-v")
        return Emit(std::string(kTool) + " " + VT_VERSION + "\n");

    // The match is exact and case-sensitive: neither "Palette" nor "pal" finds palette.
    const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                      [&](const Command& c) { return c.name == name; });
    // Has to precede any use of the iterator, since the end position refers to no row. With no row
    // there is no usage line to show either, so Usage_Error cannot serve here and the message
    // points to the general help.
    if (command == kCommands.end())
        return Fail(kExitUsage,
                    "Comando sconosciuto: \"" + name + "\" (" + std::string(kTool) + " --help)");

    // A view of the arguments after the command's name, without copying them; argv must outlive
    // it, which holds because the caller owns the vector until Run returns. It is empty when the
    // command stands alone.
    const std::span<const std::string> rest(argv.begin() + 1, argv.end());
    // Comes before parsing and counting, so that "palette --help" shows the help instead of
    // complaining about the missing image and team. None of the option lists contains --help,
    // which is why it needs this step.
    if (Wants_Help(rest))
        return Emit(Command_Help(*command));
    const ParsedArgs args = Parse_Args(rest, command->options);
    // Parsing errors are reported before the count is looked at, so the user reads about the
    // option at fault and not about a number of arguments that may only be its consequence.
    if (!args.error.empty())
        return Usage_Error(*command, args.error);
    const std::size_t count = args.positional.size();
    // Both bounds are accepted values: apply-patch runs with 2 to 65 arguments. Inside the branch
    // a count that is not too small must be too large, so one comparison is enough to choose the
    // message.
    if (count < command->minArgs || count > command->maxArgs)
        return Usage_Error(*command,
                           count < command->minArgs ? "Mancano argomenti" : "Troppi argomenti");
    // The command has printed its own output or error by the time it returns, so its code is
    // passed on unchanged.
    return command->run(args);
}

} // namespace
} // namespace vt::cli

int main(int argc, char** argv) {
    // Comes first, before a command can open a file. On POSIX systems a newly opened file gets the
    // lowest free descriptor, so in a process started with its standard output closed, an image
    // could receive that number and printed text would end up in it.
    vt::Keep_Standard_Streams_Open();
    // The range begins after the program's name, so argv[0] inside Run is the command: an argc of
    // 3 gives two strings, the command and its first argument.
    return vt::cli::Run(std::vector<std::string>(argv + 1, argv + argc));
}
