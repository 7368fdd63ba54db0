<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="it_IT">
<context>
    <name>Velmora_Tinto</name>
    <message>
        <source>Bianco</source>
        <translation>White</translation>
    </message>
    <message>
        <source>Nero</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Verde</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Giallo</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Rosso</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Blu</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Celeste</source>
        <translation>Light blue</translation>
    </message>
    <message>
        <source>Violetto</source>
        <translation>Violet</translation>
    </message>
    <message>
        <source>sconosciuta (%1)</source>
        <translation>unknown (%1)</translation>
    </message>
    <message>
        <source>Attenzione non hai scelto il</source>
        <translation>Warning: you have not chosen the</translation>
    </message>
    <message>
        <source> colore della maglia </source>
        <translation> kit colour for </translation>
    </message>
    <message>
        <source>Situazione Squadra Selezionata</source>
        <translation>Selected team as stored</translation>
    </message>
    <message>
        <source>Scrive nell&apos;immagine CD le classi di colore HOME e AWAY scelte</source>
        <translation>Writes the chosen HOME and AWAY colour classes into the CD image</translation>
    </message>
    <message>
        <source>Modifica abbinamento colore maglie</source>
        <translation>Change kit colour matches</translation>
    </message>
    <message>
        <source>%1 come classe di colore della divisa HOME</source>
        <translation>%1 as the colour class of the HOME kit</translation>
    </message>
    <message>
        <source>%1 come classe di colore della divisa AWAY</source>
        <translation>%1 as the colour class of the AWAY kit</translation>
    </message>
    <message>
        <source>Lettura delle classi di colore non riuscita.</source>
        <translation>Reading the colour classes failed.</translation>
    </message>
    <message>
        <source>Salvataggio delle classi di colore non riuscito.</source>
        <translation>Saving the colour classes failed.</translation>
    </message>
    <message>
        <source>Trascina una sola immagine CD per volta: nessuna è stata aperta.</source>
        <translation>Drop one CD image at a time: none has been opened.</translation>
    </message>
    <message>
        <source>Si apre solo un file dell&apos;immagine CD che si trova su questo computer: nulla è stato aperto.</source>
        <translation>Only a CD image file on this computer can be opened: nothing has been opened.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; è una cartella: trascina il file dell&apos;immagine CD. Nulla è stato aperto.</source>
        <translation>&quot;%1&quot; is a folder: drop the CD image file itself. Nothing has been opened.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; non esiste: nulla è stato aperto.</source>
        <translation>The file &quot;%1&quot; does not exist: nothing has been opened.</translation>
    </message>
    <message>
        <source>Riapre una delle ultime immagini CD aperte</source>
        <translation>Opens one of the CD images opened last</translation>
    </message>
    <message>
        <source>Controlla i byte di controllo di ogni settore dell&apos;immagine CD e ripara quelli danneggiati</source>
        <translation>Checks the check bytes of every sector of the CD image and repairs the damaged ones</translation>
    </message>
    <message>
        <source>La lingua della finestra, dal prossimo avvio del programma</source>
        <translation>The language of the window, from the next start of the program</translation>
    </message>
    <message>
        <source>Apre questa immagine CD</source>
        <translation>Opens this CD image</translation>
    </message>
    <message>
        <source>Questa immagine CD non si trova più</source>
        <translation>This CD image is no longer there</translation>
    </message>
    <message>
        <source>Nessuna immagine aperta finora</source>
        <translation>No image opened so far</translation>
    </message>
    <message>
        <source>L&apos;immagine CD &quot;%1&quot; non si trova più: nulla è stato aperto.</source>
        <translation>The CD image &quot;%1&quot; is no longer there: nothing has been opened.</translation>
    </message>
    <message>
        <source>Scegli colore</source>
        <translation>Choose colour</translation>
    </message>
    <message>
        <source> e altri %1</source>
        <translation> and %1 more</translation>
    </message>
    <message>
        <source>Interruzione in corso…</source>
        <translation>Stopping…</translation>
    </message>
    <message>
        <source>Riparazione dei settori danneggiati…</source>
        <translation>Repairing the damaged sectors…</translation>
    </message>
    <message>
        <source>Riparazione interrotta: nulla è stato scritto.</source>
        <translation>Repair stopped: nothing has been written.</translation>
    </message>
    <message>
        <source>Riparazione non riuscita.</source>
        <translation>The repair failed.</translation>
    </message>
    <message>
        <source>Settori riparati: %1.
La riparazione si può annullare come ogni altro salvataggio.</source>
        <translation>Sectors repaired: %1.
The repair can be undone like any other save.</translation>
    </message>
    <message>
        <source>Settori controllati: %1
Mode 1: %2
Mode 2 Form 1: %3
Mode 2 Form 2: %4
Senza sincronismo (audio o dati non grezzi): %5
Senza EDC (non controllabili): %6
</source>
        <translation>Sectors checked: %1
Mode 1: %2
Mode 2 Form 1: %3
Mode 2 Form 2: %4
Without sync (audio or data not raw): %5
Without EDC (cannot be checked): %6
</translation>
    </message>
    <message>
        <source>Nessun settore danneggiato.</source>
        <translation>No damaged sector.</translation>
    </message>
    <message>
        <source>Settori danneggiati: %1 (%2).</source>
        <translation>Damaged sectors: %1 (%2).</translation>
    </message>
    <message>
        <source>
%1 byte dopo l&apos;ultimo settore intero non sono stati controllati.</source>
        <translation>
%1 bytes after the last whole sector have not been checked.</translation>
    </message>
    <message>
        <source>Verifica dei settori dell&apos;immagine CD…</source>
        <translation>Checking the sectors of the CD image…</translation>
    </message>
    <message>
        <source>Verifica interrotta.</source>
        <translation>Check stopped.</translation>
    </message>
    <message>
        <source>Verifica non riuscita.</source>
        <translation>The check failed.</translation>
    </message>
    <message>
        <source>

&quot;Ripara&quot; ricalcola i byte di controllo (EDC ed ECC) dei settori danneggiati; i loro dati restano come sono.</source>
        <translation>

&quot;Repair&quot; recomputes the check bytes (EDC and ECC) of the damaged sectors; their data stays as it is.</translation>
    </message>
    <message>
        <source>Altro</source>
        <translation>More</translation>
    </message>
    <message>
        <source>Altri comandi</source>
        <translation>More commands</translation>
    </message>
    <message>
        <source>Accesso negato, Immagine CD già aperta</source>
        <translation>Access denied, CD image already open</translation>
    </message>
    <message>
        <source>Impossibile aprire l&apos;immagine CD.</source>
        <translation>The CD image cannot be opened.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; è lungo %2 byte, meno dei %3 che il programma legge: non sembra un&apos;immagine CD del gioco.
I dati che mancano si leggono come zeri.</source>
        <translation>The file &quot;%1&quot; is %2 bytes long, less than the %3 the program reads: it does not look like a CD image of the game.
The missing data reads as zeros.</translation>
    </message>
    <message>
        <source>
Il file &quot;%1&quot; è lungo %2 byte e non arriva alla posizione %3, dove vanno scritti i dati: non sembra un&apos;immagine CD del gioco.
Nulla è stato salvato.</source>
        <translation>
The file &quot;%1&quot; is %2 bytes long and does not reach position %3, where the data goes: it does not look like a CD image of the game.
Nothing has been saved.</translation>
    </message>
    <message>
        <source>Le modifiche sono salvate, ma l&apos;immagine CD non si è potuta riaprire: chiudi il programma e riaprila.</source>
        <translation>The changes are saved, but the CD image could not be opened again: close the program and open it again.</translation>
    </message>
    <message>
        <source> - nessuna immagine CD aperta</source>
        <translation> - no CD image open</translation>
    </message>
    <message>
        <source>Quota rosso</source>
        <translation>Red level</translation>
    </message>
    <message>
        <source>Quota verde</source>
        <translation>Green level</translation>
    </message>
    <message>
        <source>Quota blu</source>
        <translation>Blue level</translation>
    </message>
    <message>
        <source>Colori della divisa</source>
        <translation>Kit colours</translation>
    </message>
    <message>
        <source>Colore %1</source>
        <translation>Colour %1</translation>
    </message>
    <message>
        <source>Sceglie il colore %1 della divisa per modificarlo</source>
        <translation>Chooses colour %1 of the kit to change it</translation>
    </message>
    <message>
        <source>copia il colore</source>
        <translation>copies the colour</translation>
    </message>
    <message>
        <source>incolla un colore</source>
        <translation>pastes a colour</translation>
    </message>
    <message>
        <source>Colore risultante</source>
        <translation>Resulting colour</translation>
    </message>
    <message>
        <source>Anteprima del colore</source>
        <translation>Colour preview</translation>
    </message>
    <message>
        <source>Modifica byte colore</source>
        <translation>Change colour bytes</translation>
    </message>
    <message>
        <source>Porta i cursori a un colore scelto dalla tavolozza</source>
        <translation>Sets the sliders to a colour chosen from the palette</translation>
    </message>
    <message>
        <source>Anteprima della divisa</source>
        <translation>Kit preview</translation>
    </message>
    <message>
        <source>La divisa con i colori attuali</source>
        <translation>The kit in its current colours</translation>
    </message>
    <message>
        <source>Zone della maglia</source>
        <translation>Kit zones</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Aiuto</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Zone della Maglia che saranno presumibilmente modificate</source>
        <translation>Zones of the kit that this colour probably changes</translation>
    </message>
    <message>
        <source>Tipo di Divisa</source>
        <translation>Kit</translation>
    </message>
    <message>
        <source>1^ Divisa</source>
        <translation>Kit 1</translation>
    </message>
    <message>
        <source>2^ Divisa</source>
        <translation>Kit 2</translation>
    </message>
    <message>
        <source>Seleziona divisa Home o Away</source>
        <translation>Select the Home or Away kit</translation>
    </message>
    <message>
        <source>Nessuna immagine CD aperta</source>
        <translation>No CD image open</translation>
    </message>
    <message>
        <source>Comandi</source>
        <translation>Commands</translation>
    </message>
    <message>
        <source>Apre un&apos;altra immagine CD al posto di quella aperta</source>
        <translation>Opens another CD image in place of the open one</translation>
    </message>
    <message>
        <source>Scrive nell&apos;immagine CD i colori della divisa mostrata</source>
        <translation>Writes the colours of the kit shown into the CD image</translation>
    </message>
    <message>
        <source>Svuota la scheda: nessuna squadra, tutti i colori a 0000</source>
        <translation>Clears the tab: no team, every colour 0000</translation>
    </message>
    <message>
        <source>Mostra i colori delle due divise letti da un file *.ADD</source>
        <translation>Shows the colours of both kits read from a *.ADD file</translation>
    </message>
    <message>
        <source>Scrive i colori delle due divise della squadra in un file *.ADD</source>
        <translation>Writes the colours of the team&apos;s two kits into a *.ADD file</translation>
    </message>
    <message>
        <source>Gli appunti non contengono un colore: nulla è stato incollato.
Si incollano quattro cifre esadecimali (come FF7F) o un colore #RRGGBB.</source>
        <translation>The clipboard holds no colour: nothing has been pasted.
Paste four hexadecimal digits (such as FF7F) or a colour #RRGGBB.</translation>
    </message>
    <message>
        <source>N.B. E&apos; possibile cambiare solo il colore alla</source>
        <translation>N.B. Only the colour can be changed in the</translation>
    </message>
    <message>
        <source>preview maglie e non il tipo di texture quin- </source>
        <translation>kit preview, not the kind of texture, so </translation>
    </message>
    <message>
        <source>di l&apos;immagine può aiutare solo in parte, e </source>
        <translation>the picture can help only in part, and </translation>
    </message>
    <message>
        <source>non è valida per tutte le maglie, che han-</source>
        <translation>it does not hold for every kit, since kits </translation>
    </message>
    <message>
        <source>no solo alcuni particolari in comune   </source>
        <translation>have only a few details in common   </translation>
    </message>
    <message>
        <source>Lettura dei colori non riuscita.</source>
        <translation>Reading the colours failed.</translation>
    </message>
    <message>
        <source>Il colore %1 non è un colore valido (&quot;%2&quot;): nulla è stato salvato.</source>
        <translation>Colour %1 is not a valid colour (&quot;%2&quot;): nothing has been saved.</translation>
    </message>
    <message>
        <source>Salvataggio dei colori della divisa non riuscito.</source>
        <translation>Saving the kit colours failed.</translation>
    </message>
    <message>
        <source>nessun file è stato creato.</source>
        <translation>no file has been made.</translation>
    </message>
    <message>
        <source>Esportazione non riuscita.</source>
        <translation>The export failed.</translation>
    </message>
    <message>
        <source>File creato con successo</source>
        <translation>File created successfully</translation>
    </message>
    <message>
        <source>

La cartella del programma non è scrivibile: il file è stato salvato in
</source>
        <translation>

The program&apos;s folder cannot be written to: the file has been saved in
</translation>
    </message>
    <message>
        <source>Importazione non riuscita.</source>
        <translation>The import failed.</translation>
    </message>
    <message>
        <source>File non corretto</source>
        <translation>Wrong file</translation>
    </message>
    <message>
        <source>Non è un colore</source>
        <translation>Not a colour</translation>
    </message>
    <message>
        <source>Rosso %1, Verde %2, Blu %3</source>
        <translation>Red %1, Green %2, Blue %3</translation>
    </message>
    <message>
        <source>
Bit alto impostato: la modifica lo azzera</source>
        <translation>
Top bit set: a change clears it</translation>
    </message>
    <message>
        <source>Salvataggio non riuscito.</source>
        <translation>The save failed.</translation>
    </message>
    <message>
        <source>Salvataggio effettuato con successo</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>Nessuna squadra selezionata: </source>
        <translation>No team selected: </translation>
    </message>
    <message>
        <source>nulla è stato salvato.</source>
        <translation>nothing has been saved.</translation>
    </message>
    <message>
        <source>Squadra</source>
        <translation>Team</translation>
    </message>
    <message>
        <source>Seleziona la squadra</source>
        <translation>Select the team</translation>
    </message>
    <message>
        <source>Nome nell&apos;immagine</source>
        <translation>Name in the image</translation>
    </message>
    <message>
        <source>&amp;Salva Modifica</source>
        <translation>&amp;Save Change</translation>
    </message>
    <message>
        <source>Abbinamenti colori maglie &amp;2D</source>
        <translation>&amp;2D kit colour matches</translation>
    </message>
    <message>
        <source>Abbinamenti colori maglie &amp;3D</source>
        <translation>&amp;3D kit colour matches</translation>
    </message>
    <message>
        <source>&amp;Rosso</source>
        <translation>&amp;Red</translation>
    </message>
    <message>
        <source>&amp;Verde</source>
        <translation>&amp;Green</translation>
    </message>
    <message>
        <source>&amp;Blu</source>
        <translation>&amp;Blue</translation>
    </message>
    <message>
        <source>&amp;Modifica Colore</source>
        <translation>&amp;Change Colour</translation>
    </message>
    <message>
        <source>Scegli &amp;colore…</source>
        <translation>C&amp;hoose colour…</translation>
    </message>
    <message>
        <source>&amp;Tipo di Divisa</source>
        <translation>&amp;Kit</translation>
    </message>
    <message>
        <source>&amp;Apri Immagine CD</source>
        <translation>&amp;Open CD Image</translation>
    </message>
    <message>
        <source>&amp;Salva Modifiche</source>
        <translation>&amp;Save Changes</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>&amp;Importa Maglia</source>
        <translation>&amp;Import Kit</translation>
    </message>
    <message>
        <source>&amp;Esporta Maglia</source>
        <translation>&amp;Export Kit</translation>
    </message>
    <message>
        <source>S&amp;quadra</source>
        <translation>&amp;Team</translation>
    </message>
    <message>
        <source>Nulla è stato scritto nell&apos;immagine CD.</source>
        <translation>Nothing has been written into the CD image.</translation>
    </message>
    <message>
        <source>Nessun colore è stato cambiato.</source>
        <translation>No colour has been changed.</translation>
    </message>
    <message>
        <source>Il file è troppo grande: %1 byte, al massimo %2.</source>
        <translation>The file is too large: %1 bytes, at most %2.</translation>
    </message>
    <message>
        <source>Descrizione: %1</source>
        <translation>Description: %1</translation>
    </message>
    <message>
        <source>FILE_ID.DIZ:
%1</source>
        <translation>FILE_ID.DIZ:
%1</translation>
    </message>
    <message>
        <source>Tavolozza GIMP (*.gpl)</source>
        <translation>GIMP palette (*.gpl)</translation>
    </message>
    <message>
        <source>Tavolozza JASC (*.pal)</source>
        <translation>JASC palette (*.pal)</translation>
    </message>
    <message>
        <source>Tabella colori Adobe (*.act)</source>
        <translation>Adobe colour table (*.act)</translation>
    </message>
    <message>
        <source>Esporta &amp;patch…</source>
        <translation>Export &amp;patch…</translation>
    </message>
    <message>
        <source>&amp;Applica patch…</source>
        <translation>&amp;Apply patch…</translation>
    </message>
    <message>
        <source>Esporta ta&amp;volozza…</source>
        <translation>Export pa&amp;lette…</translation>
    </message>
    <message>
        <source>Salva i quindici colori della divisa mostrata, come li contiene l&apos;immagine CD, in una tavolozza GIMP, JASC o Adobe</source>
        <translation>Saves the fifteen colours of the kit shown, as the CD image holds them, as a GIMP, JASC or Adobe palette</translation>
    </message>
    <message>
        <source>&amp;Importa tavolozza…</source>
        <translation>&amp;Import palette…</translation>
    </message>
    <message>
        <source>Mette i colori di una tavolozza nei quindici colori della divisa mostrata; si salvano con &quot;Salva Modifiche&quot;</source>
        <translation>Puts the colours of a palette into the fifteen colours of the kit shown; &quot;Save Changes&quot; saves them</translation>
    </message>
    <message>
        <source>Esportazione della patch non riuscita.</source>
        <translation>The patch export failed.</translation>
    </message>
    <message>
        <source>L&apos;immagine CD non ha modifiche salvate da esportare: non è stata ancora salvata, o ogni salvataggio è stato annullato.
Nessuna patch è stata creata.</source>
        <translation>The CD image has no saved changes to export: nothing has been saved yet, or every save has been undone.
No patch has been made.</translation>
    </message>
    <message>
        <source>La patch non può prendere il posto dell&apos;immagine CD aperta: nessun file è stato creato.</source>
        <translation>The patch cannot take the place of the open CD image: no file has been made.</translation>
    </message>
    <message>
        <source>Patch non applicata: %1</source>
        <translation>Patch not applied: %1</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; non è una patch PPF.</source>
        <translation>The file &quot;%1&quot; is not a PPF patch.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; non si può leggere.</source>
        <translation>The file &quot;%1&quot; cannot be read.</translation>
    </message>
    <message>
        <source>La patch &quot;%1&quot; non contiene modifiche.</source>
        <translation>The patch &quot;%1&quot; holds no changes.</translation>
    </message>
    <message>
        <source>La patch &quot;%1&quot; non è per questa immagine CD:
%2.</source>
        <translation>The patch &quot;%1&quot; is not for this CD image:
%2.</translation>
    </message>
    <message>
        <source>

Applicata a un&apos;altra immagine, la patch può rovinarla. Applicarla comunque?</source>
        <translation>

Applied to another image, the patch can spoil it. Apply it anyway?</translation>
    </message>
    <message>
        <source>Non applicare</source>
        <translation>Do not apply</translation>
    </message>
    <message>
        <source>Applicare la patch &quot;%1&quot; all&apos;immagine CD?</source>
        <translation>Apply the patch &quot;%1&quot; to the CD image?</translation>
    </message>
    <message>
        <source>Applica</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>La patch cambia settori validi dell&apos;immagine CD senza i loro byte di controllo (EDC/ECC), che poi non corrisponderebbero più. Settori: %1.

Ricalcolare i byte di controllo di questi settori, così che restino validi?</source>
        <translation>The patch changes valid sectors of the CD image without their check bytes (EDC/ECC), which would then no longer match. Sectors: %1.

Recompute the check bytes of these sectors, so that they stay valid?</translation>
    </message>
    <message>
        <source>Ricalcola</source>
        <translation>Recompute</translation>
    </message>
    <message>
        <source>Scrivi come nella patch</source>
        <translation>Write as in the patch</translation>
    </message>
    <message>
        <source>Patch applicata: %1</source>
        <translation>Patch applied: %1</translation>
    </message>
    <message>
        <source>Byte di controllo ricalcolati nei settori %1.</source>
        <translation>Check bytes recomputed in sectors %1.</translation>
    </message>
    <message>
        <source>Settori validi prima e danneggiati ora (EDC/ECC): %1. &quot;Verifica immagine&quot; li può riparare.</source>
        <translation>Sectors valid before and damaged now (EDC/ECC): %1. &quot;Check image&quot; can repair them.</translation>
    </message>
    <message>
        <source>Esportazione della tavolozza non riuscita.</source>
        <translation>The palette export failed.</translation>
    </message>
    <message>
        <source>Il nome &quot;%1&quot; non finisce con %2, che dicono il formato della tavolozza: nessun file è stato creato.</source>
        <translation>The name &quot;%1&quot; does not end in %2, which tell the palette&apos;s format: no file has been made.</translation>
    </message>
    <message>
        <source>La tavolozza non può prendere il posto dell&apos;immagine CD aperta: nessun file è stato creato.</source>
        <translation>The palette cannot take the place of the open CD image: no file has been made.</translation>
    </message>
    <message>
        <source>Tavolozza esportata: %1</source>
        <translation>Palette exported: %1</translation>
    </message>
    <message>
        <source>nessun colore è stato cambiato.</source>
        <translation>no colour has been changed.</translation>
    </message>
    <message>
        <source>Tavolozze (%1)</source>
        <translation>Palettes (%1)</translation>
    </message>
    <message>
        <source>Tavolozza non importata: %1</source>
        <translation>Palette not imported: %1</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; non è una tavolozza %2.</source>
        <translation>The file &quot;%1&quot; is not a %2 palette.</translation>
    </message>
    <message>
        <source>Si leggono i file %1.</source>
        <translation>The files read are %1.</translation>
    </message>
    <message>
        <source> o </source>
        <comment>before the last choice</comment>
        <translation> or </translation>
    </message>
    <message>
        <source> e </source>
        <comment>before the last item</comment>
        <translation> and </translation>
    </message>
    <message>
        <source>Tavolozza importata: %1</source>
        <translation>Palette imported: %1</translation>
    </message>
    <message>
        <source>Salvato: %1, HOME e AWAY</source>
        <translation>Saved: %1, HOME and AWAY</translation>
    </message>
    <message>
        <source>I colori di %1 hanno modifiche non salvate.</source>
        <translation>The colours of %1 have unsaved changes.</translation>
    </message>
    <message>
        <source>I colori di %1 importati da un file di maglia non sono ancora salvati.</source>
        <translation>The colours of %1 imported from a kit file are not saved yet.</translation>
    </message>
    <message>
        <source>
Salvarli nell&apos;immagine CD?</source>
        <translation>
Save them into the CD image?</translation>
    </message>
    <message>
        <source>Panoramica squadre</source>
        <translation>Team overview</translation>
    </message>
    <message>
        <source>Filtra per nome della squadra</source>
        <translation>Filter by the team&apos;s name</translation>
    </message>
    <message>
        <source>Filtro squadre</source>
        <translation>Team filter</translation>
    </message>
    <message>
        <source>Squadra:</source>
        <translation>Team:</translation>
    </message>
    <message>
        <source>Esporta immagine…</source>
        <translation>Export picture…</translation>
    </message>
    <message>
        <source>Salva tutte le squadre in un&apos;immagine PNG</source>
        <translation>Saves every team into a PNG picture</translation>
    </message>
    <message>
        <source>Squadre</source>
        <translation>Teams</translation>
    </message>
    <message>
        <source>Lettura dei colori non riuscita: %1</source>
        <translation>Reading the colours failed: %1</translation>
    </message>
    <message>
        <source>%1 squadre</source>
        <translation>%1 teams</translation>
    </message>
    <message>
        <source>%1 di %2 squadre</source>
        <translation>%1 of %2 teams</translation>
    </message>
    <message>
        <source>Immagine PNG (*.png)</source>
        <translation>PNG picture (*.png)</translation>
    </message>
    <message>
        <source>Esportazione dell&apos;immagine non riuscita.</source>
        <translation>The picture export failed.</translation>
    </message>
    <message>
        <source>Immagine creata con successo:</source>
        <translation>Picture made successfully:</translation>
    </message>
    <message>
        <source>Copia colore</source>
        <translation>Copy colour</translation>
    </message>
    <message>
        <source>Incolla colore</source>
        <translation>Paste colour</translation>
    </message>
    <message>
        <source>Scegli colore…</source>
        <translation>Choose colour…</translation>
    </message>
    <message>
        <source>Salvato: %1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>Esportato: %1</source>
        <translation>Exported: %1</translation>
    </message>
    <message>
        <source>Importato: %1</source>
        <translation>Imported: %1</translation>
    </message>
    <message>
        <source>Annulla salvataggio</source>
        <translation>Undo save</translation>
    </message>
    <message>
        <source>Annulla l&apos;ultimo salvataggio nell&apos;immagine</source>
        <translation>Undoes the last save into the image</translation>
    </message>
    <message>
        <source>Ripeti salvataggio</source>
        <translation>Redo save</translation>
    </message>
    <message>
        <source>Ripete l&apos;ultimo salvataggio annullato</source>
        <translation>Redoes the last undone save</translation>
    </message>
    <message>
        <source>Cronologia salvataggi</source>
        <translation>Save history</translation>
    </message>
    <message>
        <source>Mostra i salvataggi dell&apos;immagine e ne annulla o ripete fino a uno scelto</source>
        <translation>Shows the image&apos;s saves and undoes or redoes them up to a chosen one</translation>
    </message>
    <message>
        <source>Impossibile riportare l&apos;immagine com&apos;era.</source>
        <translation>The image cannot be brought back to how it was.</translation>
    </message>
    <message>
        <source>Annullamento del salvataggio non riuscito.</source>
        <translation>Undoing the save failed.</translation>
    </message>
    <message>
        <source>Ripetizione del salvataggio non riuscita.</source>
        <translation>Redoing the save failed.</translation>
    </message>
    <message>
        <source>Lettura della cronologia non riuscita.</source>
        <translation>Reading the save history failed.</translation>
    </message>
    <message>
        <source>(annullato)</source>
        <translation>(undone)</translation>
    </message>
    <message>
        <source>Nessun salvataggio da annullare.</source>
        <translation>No save to undo.</translation>
    </message>
    <message>
        <source>Salvataggi dell&apos;immagine, il più recente in fondo:</source>
        <translation>The image&apos;s saves, the latest at the bottom:</translation>
    </message>
    <message>
        <source>Salvataggi</source>
        <translation>Saves</translation>
    </message>
    <message>
        <source>Riporta l&apos;immagine a com&apos;era prima del salvataggio scelto</source>
        <translation>Brings the image back to how it was before the chosen save</translation>
    </message>
    <message>
        <source>Ripete i salvataggi annullati fino a quello scelto</source>
        <translation>Redoes the undone saves up to the chosen one</translation>
    </message>
    <message>
        <source>Modifiche non salvate</source>
        <translation>Unsaved changes</translation>
    </message>
    <message>
        <source>&amp;Salva</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Non salvare</source>
        <translation>&amp;Don&apos;t save</translation>
    </message>
    <message>
        <source>&amp;Annulla</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Ripara</source>
        <translation>&amp;Repair</translation>
    </message>
    <message>
        <source>&amp;Chiudi</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>
Per annullare o ripetere un salvataggio vanno scartati. Continuare senza salvarli?</source>
        <translation>
To undo or redo a save they have to be dropped. Go on without saving them?</translation>
    </message>
    <message>
        <source>&amp;Annulla fino a questo</source>
        <translation>&amp;Undo up to this one</translation>
    </message>
    <message>
        <source>&amp;Ripeti fino a questo</source>
        <translation>&amp;Redo up to this one</translation>
    </message>
    <message>
        <source>Le classi di colore di %1 hanno modifiche non salvate.</source>
        <translation>The colour classes of %1 have unsaved changes.</translation>
    </message>
    <message>
        <source>%1 importata non salvata</source>
        <translation>%1 imported, not saved</translation>
    </message>
    <message>
        <source>Classe %1 di %2: %3</source>
        <translation>%1 class of %2: %3</translation>
    </message>
    <message>
        <source>Importa Maglia: %1</source>
        <translation>Import Kit: %1</translation>
    </message>
    <message>
        <source>Modifica Colore: colore %1 di %2</source>
        <translation>Change Colour: colour %1 of %2</translation>
    </message>
    <message>
        <source>Incolla colore: colore %1 di %2</source>
        <translation>Paste colour: colour %1 of %2</translation>
    </message>
    <message>
        <source>Modifiche non ancora salvate, la più recente in fondo (Ctrl+Z le annulla prima dei salvataggi):</source>
        <translation>Changes not saved yet, the latest at the bottom (Ctrl+Z undoes them before the saves):</translation>
    </message>
    <message>
        <source>Importa tavolozza: %1</source>
        <translation>Import palette: %1</translation>
    </message>
    <message>
        <source>Livello del canale, da 0 a 31: si scrive o si cambia con le frecce</source>
        <translation>The channel&apos;s level, 0 to 31: type it or step it with the arrows</translation>
    </message>
    <message>
        <source>Livello del rosso</source>
        <translation>Red level (0-31)</translation>
    </message>
    <message>
        <source>Livello del verde</source>
        <translation>Green level (0-31)</translation>
    </message>
    <message>
        <source>Livello del blu</source>
        <translation>Blue level (0-31)</translation>
    </message>
    <message>
        <source>Sceglie il file DAT (Logiqx XML, come quelli di Redump) con cui &quot;Verifica immagine&quot; confronta gli hash dell&apos;immagine</source>
        <translation>Chooses the DAT file (Logiqx XML, like Redump&apos;s) that &quot;Check image&quot; compares the image&apos;s hashes with</translation>
    </message>
    <message>
        <source>File DAT (*.dat *.xml)</source>
        <translation>DAT files (*.dat *.xml)</translation>
    </message>
    <message>
        <source>File DAT non usato.</source>
        <translation>DAT file not used.</translation>
    </message>
    <message>
        <source>DAT: nessuna corrispondenza</source>
        <translation>DAT: no match</translation>
    </message>
    <message>
        <source>Hash non calcolati: %1</source>
        <translation>Hashes not computed: %1</translation>
    </message>
    <message>
        <source>Hash di %1:
</source>
        <translation>Hashes of %1:
</translation>
    </message>
    <message>
        <source>Originale: è questa immagine (nessun salvataggio nel registro).
</source>
        <translation>Original: this image (no save in the journal).
</translation>
    </message>
    <message>
        <source>Originale: %1
</source>
        <translation>Original: %1
</translation>
    </message>
    <message>
        <source>Originale, prima del primo salvataggio:
</source>
        <translation>Original, before the first save:
</translation>
    </message>
    <message>
        <source>Traccia %1 (%2):
</source>
        <translation>Track %1 (%2):
</translation>
    </message>
    <message>
        <source>Foglio CUE (%1):
</source>
        <translation>CUE sheet (%1):
</translation>
    </message>
    <message>
        <source>File DAT non letto: %1
</source>
        <translation>DAT file not read: %1
</translation>
    </message>
    <message>
        <source>Prepara per &amp;emulatore…</source>
        <translation>Prepare for &amp;emulator…</translation>
    </message>
    <message>
        <source>Scrive accanto all&apos;immagine CD la patch PPF dei salvataggi, che gli emulatori applicano all&apos;avvio, e riporta l&apos;immagine all&apos;originale</source>
        <translation>Writes the PPF patch of the saves beside the CD image, which emulators apply at start, and brings the image back to the original</translation>
    </message>
    <message>
        <source>Preparazione non riuscita.</source>
        <translation>The preparation failed.</translation>
    </message>
    <message>
        <source>L&apos;immagine CD è già com&apos;era prima del primo salvataggio: nulla da preparare.</source>
        <translation>The CD image is already as it was before the first save: nothing to prepare.</translation>
    </message>
    <message>
        <source>Prepara per emulatore scrive accanto all&apos;immagine CD la patch
%1
con tutti i salvataggi del registro, che gli emulatori applicano all&apos;avvio; poi riporta l&apos;immagine com&apos;era prima del primo salvataggio, con un salvataggio solo che &quot;Annulla salvataggio&quot; riprende. &quot;Applica patch…&quot; con la stessa patch rifà le modifiche.</source>
        <translation>Prepare for emulator writes the patch
%1
beside the CD image, with every save of the journal, which emulators apply at start; then it brings the image back to how it was before the first save, as one save that &quot;Undo save&quot; takes back. &quot;Apply patch…&quot; with the same patch makes the changes again.</translation>
    </message>
    <message>
        <source>Prepara</source>
        <translation>Prepare</translation>
    </message>
    <message>
        <source>Il file %1 esiste già. Sostituirlo?</source>
        <translation>The file %1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>Sostituisci</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Patch scritta: %1 (%2 byte in %3 record).
L&apos;immagine CD è tornata all&apos;originale.</source>
        <translation>Patch written: %1 (%2 bytes in %3 records).
The CD image is the original again.</translation>
    </message>
    <message>
        <source>Settore %1</source>
        <translation>Sector %1</translation>
    </message>
    <message>
        <source>Settori da riparare. Alcuni dischi hanno settori non validi di proposito (protezione dalla copia): togli la spunta a quelli da lasciare come sono.</source>
        <translation>Sectors to repair. Some discs carry sectors that are invalid on purpose (copy protection): untick those to leave as they are.</translation>
    </message>
    <message>
        <source>Nessun settore scelto: nulla è stato scritto.</source>
        <translation>No sector chosen: nothing has been written.</translation>
    </message>
    <message>
        <source>La patch non può prendere il posto del registro dei salvataggi dell&apos;immagine CD: nessun file è stato creato.</source>
        <translation>The patch cannot take the place of the CD image&apos;s save journal: no file was created.</translation>
    </message>
    <message>
        <source>Lasciati fuori i settori che differiscono dall&apos;originale solo nei byte di controllo (EDC/ECC), cioè riparati: %1.</source>
        <translation>Left out the sectors that differ from the original only in their check bytes (EDC/ECC), that is repaired: %1.</translation>
    </message>
    <message>
        <source>Il colore dei cursori come #RRGGBB a 8 bit per canale, come lo leggono i programmi di grafica (il livello 31 è FF); si scrive un #RRGGBB o le quattro cifre del gioco (come FF7F). L&apos;anteprima a sinistra mostra invece i valori dei cursori (31 è 248).</source>
        <translation>The sliders&apos; colour as #RRGGBB, 8 bits a channel, as paint programs read it (level 31 is FF); type a #RRGGBB or the game&apos;s four digits (such as FF7F). The preview on the left shows the sliders&apos; values instead (31 is 248).</translation>
    </message>
    <message>
        <source>Salvataggio annullato: %1</source>
        <translation>Save undone: %1</translation>
    </message>
    <message>
        <source>Salvataggio ripetuto: %1</source>
        <translation>Save redone: %1</translation>
    </message>
    <message>
        <source>con i colori dell&apos;immagine CD, non quelli non salvati</source>
        <translation>with the CD image&apos;s colours, not the unsaved ones</translation>
    </message>
    <message>
        <source>Patch esportata: %1, %2 byte in %3 record</source>
        <translation>Patch exported: %1, %2 bytes in %3 records</translation>
    </message>
    <message>
        <source>Chiude il programma, chiedendo prima delle modifiche non salvate</source>
        <translation>Closes the program, asking first about unsaved changes</translation>
    </message>
    <message>
        <source>contorno di colletto, maglia e pantaloncini</source>
        <translation>outline of the collar, shirt and shorts</translation>
    </message>
    <message>
        <source>fascia in cima alle maniche</source>
        <translation>broad band along the top of the sleeves</translation>
    </message>
    <message>
        <source>fianchi della maglia sotto le braccia</source>
        <translation>side panels of the shirt below the arms</translation>
    </message>
    <message>
        <source>colletto e fondo delle maniche</source>
        <translation>collar and sleeve ends</translation>
    </message>
    <message>
        <source>fascia diagonale sulle maniche</source>
        <translation>diagonal band across the sleeves</translation>
    </message>
    <message>
        <source>righe sottili sul davanti, ai lati</source>
        <translation>thin stripes on the front, near the sides</translation>
    </message>
    <message>
        <source>cuciture tra maniche e corpo</source>
        <translation>seams between sleeves and body</translation>
    </message>
    <message>
        <source>riga sottile in cima alle maniche</source>
        <translation>thin stripe along the top of the sleeves</translation>
    </message>
    <message>
        <source>stemma sul petto</source>
        <translation>badge on the chest</translation>
    </message>
    <message>
        <source>due segni allo scollo</source>
        <translation>two marks at the neck opening</translation>
    </message>
    <message>
        <source>pantaloncini</source>
        <translation>shorts</translation>
    </message>
    <message>
        <source>bande ai lati dei pantaloncini</source>
        <translation>broad stripes on the sides of the shorts</translation>
    </message>
    <message>
        <source>elastico e bordi dei pantaloncini</source>
        <translation>waistband and edges of the shorts</translation>
    </message>
    <message>
        <source>righe sottili ai lati dei pantaloncini</source>
        <translation>thin lines on the sides of the shorts</translation>
    </message>
    <message>
        <source>davanti della maglia</source>
        <translation>front of the shirt</translation>
    </message>
    <message>
        <source>Colore %1: %2</source>
        <translation>Colour %1: %2</translation>
    </message>
    <message>
        <source>Ripristina originale</source>
        <translation>Restore original</translation>
    </message>
    <message>
        <source>Ripristino di %1 non riuscito.</source>
        <translation>Restoring %1 failed.</translation>
    </message>
    <message>
        <source>
Alcuni dischi hanno settori non validi di proposito (protezione dalla copia): si sceglie poi quali riparare.</source>
        <translation>
Some discs carry sectors that are invalid on purpose (copy protection): you choose next which to repair.</translation>
    </message>
    <message>
        <source>
I settori riparati (%1) non sono nella patch: restano come nell&apos;originale.</source>
        <translation>
The repaired sectors (%1) are not in the patch: they stay as in the original.</translation>
    </message>
    <message>
        <source>Byte di controllo ricalcolati nel settore %1.</source>
        <translation>Check bytes recomputed in sector %1.</translation>
    </message>
    <message>
        <source>Ctrl+Z (&quot;Annulla l&apos;ultimo salvataggio nell&apos;immagine&quot;) toglie la patch.</source>
        <translation>Ctrl+Z (&quot;Undoes the last save into the image&quot;) takes the patch back.</translation>
    </message>
    <message>
        <source>Esporta patch</source>
        <translation>Export patch</translation>
    </message>
    <message>
        <source>Con i &amp;dati per annullarla (PPF 3.0)</source>
        <translation>With &amp;undo data (PPF 3.0)</translation>
    </message>
    <message>
        <source>Senza, la patch non si può togliere; alcuni emulatori la vogliono così</source>
        <translation>Without it the patch cannot be taken back; some emulators want it that way</translation>
    </message>
    <message>
        <source>&amp;Esporta</source>
        <translation>&amp;Export</translation>
    </message>
    <message>
        <source>&amp;Descrizione:</source>
        <translation>&amp;Description:</translation>
    </message>
    <message>
        <source>Patch %1 (%2)</source>
        <translation>%1 patch (%2)</translation>
    </message>
    <message>
        <source>Tutte le patch (%1)</source>
        <translation>All patches (%1)</translation>
    </message>
    <message>
        <source>Il nome &quot;%1&quot; non dice il formato della patch: finisca in .ppf, .xdelta, .bps o .ips. Nessun file è stato creato.</source>
        <translation>The name &quot;%1&quot; does not tell the patch format: end it in .ppf, .xdelta, .bps or .ips. No file was created.</translation>
    </message>
    <message>
        <source>Applicare la patch %1 &quot;%2&quot; all&apos;immagine CD?

La patch è controllata tutta prima di scrivere; Ctrl+Z (&quot;Annulla l&apos;ultimo salvataggio nell&apos;immagine&quot;) la toglie.</source>
        <translation>Apply the %1 patch &quot;%2&quot; to the CD image?

The whole patch is checked before anything is written; Ctrl+Z (&quot;Undoes the last save into the image&quot;) takes it back.</translation>
    </message>
    <message>
        <source>Nulla nella patch dice che fosse per questa immagine CD: controllala.</source>
        <translation>Nothing in the patch says it was made for this CD image: check it.</translation>
    </message>
    <message>
        <source>Ripristinato: %1, %2 modifiche</source>
        <translation>Restored: %1, %2 changes</translation>
    </message>
    <message>
        <source>Nulla da ripristinare: %1 è com&apos;era prima del primo salvataggio.</source>
        <translation>Nothing to restore: %1 is as it was before the first save.</translation>
    </message>
    <message>
        <source>Colore in esadecimale</source>
        <translation>Colour in hexadecimal</translation>
    </message>
    <message>
        <source>Divise di %1 prima e dopo</source>
        <translation>Kits of %1 before and after</translation>
    </message>
    <message>
        <source>non noto</source>
        <translation>not known</translation>
    </message>
    <message>
        <source>Prima</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>Dopo</source>
        <translation>After</translation>
    </message>
    <message>
        <source>%1: colori cambiati %2</source>
        <translation>%1: colours changed %2</translation>
    </message>
    <message>
        <source>Classe %1: %2 → %3</source>
        <translation>%1 class: %2 → %3</translation>
    </message>
    <message>
        <source>Nome (lista %1): &quot;%2&quot; → &quot;%3&quot;</source>
        <translation>Name (%1 list): &quot;%2&quot; → &quot;%3&quot;</translation>
    </message>
    <message>
        <source>Settori con soli byte di controllo cambiati: %1. Altri byte cambiati: %2.</source>
        <translation>Sectors with only check bytes changed: %1. Other bytes changed: %2.</translation>
    </message>
    <message>
        <source>Differisce solo nel nome, che l&apos;importazione non copia</source>
        <translation>Differs only in its name, which the import does not copy</translation>
    </message>
    <message>
        <source>Confronta &amp;con…</source>
        <translation>&amp;Compare with…</translation>
    </message>
    <message>
        <source>&quot;%1&quot; è l&apos;immagine CD aperta: scegline un&apos;altra da confrontare.</source>
        <translation>&quot;%1&quot; is the open CD image: choose another one to compare.</translation>
    </message>
    <message>
        <source>Importazione delle squadre non riuscita.</source>
        <translation>Importing the teams failed.</translation>
    </message>
    <message>
        <source>Squadre importate da %1</source>
        <translation>Teams imported from %1</translation>
    </message>
    <message>
        <source>Squadre diverse</source>
        <translation>Teams that differ</translation>
    </message>
    <message>
        <source>Seleziona &amp;tutte</source>
        <translation>Select &amp;all</translation>
    </message>
    <message>
        <source>&amp;Colori delle divise</source>
        <translation>Kit &amp;colours</translation>
    </message>
    <message>
        <source>C&amp;lassi di colore</source>
        <translation>Colour c&amp;lasses</translation>
    </message>
    <message>
        <source>&amp;Importa squadre selezionate</source>
        <translation>&amp;Import selected teams</translation>
    </message>
    <message>
        <source>Copia nell&apos;immagine CD aperta i colori e le classi scelti delle squadre spuntate, come un salvataggio che Ctrl+Z (&quot;Annulla l&apos;ultimo salvataggio nell&apos;immagine&quot;) toglie</source>
        <translation>Copies the chosen colours and classes of the ticked teams into the open CD image, as one save that Ctrl+Z (&quot;Undoes the last save into the image&quot;) takes back</translation>
    </message>
    <message>
        <source>Confronto con %1</source>
        <translation>Comparison with %1</translation>
    </message>
    <message>
        <source>Confronto non riuscito: %1</source>
        <translation>Comparison failed: %1</translation>
    </message>
    <message>
        <source>Nessuna squadra è diversa in %1.</source>
        <translation>No team differs in %1.</translation>
    </message>
    <message>
        <source>%1 squadre diverse in %2: spunta quelle da importare. Prima: l&apos;immagine CD aperta; dopo: %2.</source>
        <translation>%1 teams differ in %2: tick those to import. Before: the open CD image; after: %2.</translation>
    </message>
    <message>
        <source>già applicata</source>
        <translation>already applied</translation>
    </message>
    <message>
        <source>applicata in parte</source>
        <translation>partly applied</translation>
    </message>
    <message>
        <source>per un&apos;altra immagine</source>
        <translation>for another image</translation>
    </message>
    <message>
        <source>Anteprima della patch %1</source>
        <translation>Preview of the patch %1</translation>
    </message>
    <message>
        <source>Che cosa cambia la patch &quot;%1&quot; nell&apos;immagine CD:</source>
        <translation>What the patch &quot;%1&quot; changes in the CD image:</translation>
    </message>
    <message>
        <source>Stato della patch: %1</source>
        <translation>State of the patch: %1</translation>
    </message>
    <message>
        <source>Squadre cambiate</source>
        <translation>Teams changed</translation>
    </message>
    <message>
        <source>Nessuna squadra cambia.</source>
        <translation>No team changes.</translation>
    </message>
    <message>
        <source>Lettura delle modifiche non riuscita: %1</source>
        <translation>Reading the changes failed: %1</translation>
    </message>
    <message>
        <source>Conflitti tra le patch scelte:</source>
        <translation>Conflicts between the chosen patches:</translation>
    </message>
    <message>
        <source>&amp;Applica</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>A&amp;nnulla</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Le modifiche della patch &quot;%1&quot; non si possono mostrare:</source>
        <translation>The changes of the patch &quot;%1&quot; cannot be shown:</translation>
    </message>
    <message>
        <source>Ctrl+Z (&quot;Annulla l&apos;ultimo salvataggio nell&apos;immagine&quot;) la toglie di nuovo.</source>
        <translation>Ctrl+Z (&quot;Undoes the last save into the image&quot;) takes it back again.</translation>
    </message>
    <message>
        <source>Patch %1.</source>
        <translation>%1 patch.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; non si può aprire per il confronto.</source>
        <translation>The file &quot;%1&quot; cannot be opened for the comparison.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; non è né un&apos;immagine CD della stessa dimensione né una patch (%2).</source>
        <translation>The file &quot;%1&quot; is neither a CD image of the same size nor a patch (%2).</translation>
    </message>
    <message>
        <source>È lungo %1 byte e l&apos;immagine CD aperta %2: si confrontano solo immagini della stessa dimensione o patch.</source>
        <translation>It is %1 bytes long and the open CD image %2: only images of the same size, or patches, are compared.</translation>
    </message>
    <message>
        <source>La patch &quot;%1&quot; non è per questa immagine CD: non c&apos;è nulla da confrontare.</source>
        <translation>The patch &quot;%1&quot; is not for this CD image: there is nothing to compare.</translation>
    </message>
    <message>
        <source>La patch &quot;%1&quot; non si può leggere per il confronto.</source>
        <translation>The patch &quot;%1&quot; cannot be read for the comparison.</translation>
    </message>
    <message>
        <source>La patch %1 non cambia nessuna squadra dell&apos;immagine CD aperta.</source>
        <translation>The patch %1 changes no team of the open CD image.</translation>
    </message>
    <message>
        <source>%1 squadre cambiate dalla patch %2: spunta quelle da importare. Prima: l&apos;immagine CD aperta; dopo: con la patch.</source>
        <translation>%1 teams changed by the patch %2: tick those to import. Before: the open CD image; after: with the patch.</translation>
    </message>
    <message>
        <source>Immagini CD e patch (%1)</source>
        <translation>CD images and patches (%1)</translation>
    </message>
    <message>
        <source>Anteprima delle patch %1</source>
        <translation>Preview of the patches %1</translation>
    </message>
    <message>
        <source>Che cosa cambiano insieme le patch %1 nell&apos;immagine CD:</source>
        <translation>What the patches %1 change together in the CD image:</translation>
    </message>
    <message>
        <source>Stato della patch &quot;%1&quot;: %2</source>
        <translation>State of the patch &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Le patch scelte danno valori diversi agli stessi byte: insieme non si possono applicare. Nulla è stato scritto nell&apos;immagine CD.</source>
        <translation>The chosen patches give the same bytes different values: they cannot be applied together. Nothing was written to the CD image.</translation>
    </message>
    <message>
        <source>Patch non applicate: %1</source>
        <translation>Patches not applied: %1</translation>
    </message>
    <message>
        <source>

Applicate a un&apos;altra immagine, le patch possono rovinarla. Applicarle comunque?</source>
        <translation>

Applied to another image, the patches can spoil it. Apply them anyway?</translation>
    </message>
    <message>
        <source>I byte di controllo (EDC/ECC) dei settori validi che le patch cambiano si ricalcolano per i dati uniti: %1.</source>
        <translation>The check bytes (EDC/ECC) of the valid sectors the patches change are computed again for the merged data: %1.</translation>
    </message>
    <message>
        <source>Ctrl+Z (&quot;Annulla l&apos;ultimo salvataggio nell&apos;immagine&quot;) le toglie tutte insieme.</source>
        <translation>Ctrl+Z (&quot;Undoes the last save into the image&quot;) takes them all back together.</translation>
    </message>
    <message>
        <source>Patch applicate: %1</source>
        <translation>Patches applied: %1</translation>
    </message>
    <message>
        <source>Ctrl+Z (&quot;Annulla l&apos;ultimo salvataggio nell&apos;immagine&quot;) toglie tutte le patch insieme.</source>
        <translation>Ctrl+Z (&quot;Undoes the last save into the image&quot;) takes all the patches back together.</translation>
    </message>
    <message>
        <source>Sono mostrate le modifiche su cui le patch concordano.</source>
        <translation>Shown are the changes the patches agree on.</translation>
    </message>
    <message>
        <source>Immagini &amp;recenti</source>
        <translation>&amp;Recent images</translation>
    </message>
    <message>
        <source>Veri&amp;fica immagine…</source>
        <translation>C&amp;heck image…</translation>
    </message>
    <message>
        <source>Scegli file &amp;DAT…</source>
        <translation>Choose &amp;DAT file…</translation>
    </message>
    <message>
        <source>Pa&amp;noramica squadre</source>
        <translation>&amp;Team overview</translation>
    </message>
    <message>
        <source>&amp;Lingua</source>
        <translation>La&amp;nguage</translation>
    </message>
    <message>
        <source>E&amp;sci</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Mostra le squadre in cui un&apos;altra immagine CD della stessa dimensione, o l&apos;immagine con una patch, è diversa, e ne importa colori e classi</source>
        <translation>Shows the teams in which another CD image of the same size, or the image with a patch, differs, and imports their colours and classes</translation>
    </message>
    <message>
        <source>Salva in una patch (PPF, xdelta, BPS o IPS) tutto ciò che è stato salvato nell&apos;immagine CD, da dare a chi ha l&apos;immagine originale</source>
        <translation>Saves everything saved to the CD image in a patch (PPF, xdelta, BPS or IPS), for those who have the original image</translation>
    </message>
    <message>
        <source>Applica all&apos;immagine CD una o più patch (PPF, xdelta, BPS o IPS), dopo aver mostrato che cosa cambiano; Ctrl+Z (&quot;Annulla l&apos;ultimo salvataggio nell&apos;immagine&quot;) le toglie</source>
        <translation>Applies one or more patches (PPF, xdelta, BPS or IPS) to the CD image after showing what they change; Ctrl+Z (&quot;Undoes the last save into the image&quot;) takes them out</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>mostra questo aiuto</source>
        <translation>shows this help</translation>
    </message>
    <message>
        <source>mostra la versione</source>
        <translation>shows the version</translation>
    </message>
    <message>
        <source>lingua della finestra: it (italiano, di norma) o en</source>
        <translation>language of the window: it (Italian, the default) or en</translation>
    </message>
    <message>
        <source>Modifica i colori delle maglie in un&apos;immagine CD (*.bin CDRWIN, *.img CloneCD).</source>
        <translation>Edits the kit colours in a CD image (*.bin CDRWIN, *.img CloneCD).</translation>
    </message>
    <message>
        <source>IMMAGINE</source>
        <translation>IMAGE</translation>
    </message>
    <message>
        <source>l&apos;immagine CD da aprire; senza, il programma la chiede</source>
        <translation>the CD image to open; without it, the program asks for one</translation>
    </message>
    <message>
        <source>[IMMAGINE]</source>
        <translation>[IMAGE]</translation>
    </message>
    <message>
        <source>opzione sconosciuta &quot;%1&quot;</source>
        <translation>unknown option &quot;%1&quot;</translation>
    </message>
    <message>
        <source>lingua sconosciuta &quot;%1&quot;</source>
        <translation>unknown language &quot;%1&quot;</translation>
    </message>
    <message>
        <source>si apre una sola immagine per volta</source>
        <translation>one image is opened at a time</translation>
    </message>
    <message>
        <source>&quot;velmora-tinto --help&quot; elenca le opzioni.</source>
        <translation>&quot;velmora-tinto --help&quot; lists the options.</translation>
    </message>
    <message>
        <source>salva in USCITA.png le maglie di tutte le squadre dell&apos;IMMAGINE, senza finestra</source>
        <translation>saves the kits of every team of IMAGE into OUT.png, without a window</translation>
    </message>
</context>
</TS>
