#include "imagecheck.h"

#include "dialogs.h"
#include "mainwindow.h"

#include "settings.h"

#include <dat.h>
#include <image.h>
#include <journal.h>
#include <proof.h>
#include <sectorrepair.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace vt::ui {

namespace {

constexpr int kProgressSteps = 1000;       // the bar's resolution
constexpr int kShowProgressAfterMs = 400;  // a quick check shows no dialog at all
constexpr std::size_t kListedSectors = 20; // damaged sectors named in the summary

// While the image is read on another thread, no command of the window may run: every input
// meant for anything but the progress dialog is dropped, also before that dialog shows.
class Input_Only_For : public QObject {
  public:
    explicit Input_Only_For(QWidget* dialog) : dialog_(dialog) { qApp->installEventFilter(this); }
    ~Input_Only_For() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        // Windows hand their input on to their widgets, which are judged here.
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && widget != dialog_ && !dialog_->isAncestorOf(widget);
    }

  private:
    QWidget* dialog_;
};

// Runs `work` (given the progress callback and the cancel flag) on its own thread while a modal
// progress dialog with `label` shows how far it is; its cancel button sets the flag. The GUI
// thread only waits: nothing else touches the image meanwhile.
template <typename Report, typename Work>
Report With_Progress(QWidget* parent, const QString& label, Work work) {
    QProgressDialog dialog(label, QCoreApplication::translate("Velmora_Tinto", "&Annulla"), 0,
                           kProgressSteps, parent);
    dialog.setObjectName(QStringLiteral("dlgProgress"));
    dialog.setWindowTitle(QString::fromLatin1(kProgramName));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(kShowProgressAfterMs);
    dialog.setValue(0);

    CancelFlag cancel{false};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        cancel = true;
        dialog.setLabelText(QCoreApplication::translate("Velmora_Tinto", "Interruzione in corso…"));
    });
    QEventLoop loop;
    const Input_Only_For guard(&dialog);
    Report report;
    std::thread worker([&] {
        const Progress progress = [&](std::uint64_t done, std::uint64_t total) {
            const int step = total ? int(done * kProgressSteps / total) : kProgressSteps;
            QMetaObject::invokeMethod(
                &dialog, [&dialog, step] { dialog.setValue(step); }, Qt::QueuedConnection);
        };
        report = work(progress, cancel);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return report;
}

// The sector check and, beside it on threads of their own, the hashes of the image and of its
// original (only when the journal holds bytes from before a save).
struct Check_Result {
    VerifyReport verify;
    std::optional<Result<ImageProof>> now;
    std::optional<Result<ImageProof>> original;
};

Check_Result Check_And_Prove(const Image& image, const CueSheet* sheet, const Dat* dat,
                             const Progress& progress, const CancelFlag& cancel) {
    Check_Result result;
    const auto base = Original_Image(image);
    const bool saved = !base.ok() || !base->empty();
    // The bar shows the pass that is furthest behind: the sector check or either hash.
    constexpr std::uint64_t kWhole = 1000;
    std::array<std::atomic<std::uint64_t>, 3> shares{};
    shares[2] = saved ? 0 : kWhole;
    const auto share = [&](std::size_t job) {
        return [&, job](std::uint64_t done, std::uint64_t total) {
            shares[job] = total ? done * kWhole / total : kWhole;
            progress(std::min({shares[0].load(), shares[1].load(), shares[2].load()}), kWhole);
        };
    };
    std::vector<std::thread> beside;
    const auto start = [&](bool original) {
        std::optional<Result<ImageProof>>* into = original ? &result.original : &result.now;
        const auto prove = [&, into, original] {
            *into = Prove_Image(image, sheet, original, dat, &cancel, share(original ? 2 : 1));
        };
        try {
            beside.emplace_back(prove);
        } catch (const std::system_error&) {
            prove();
        }
    };
    start(false);
    if (saved)
        start(true);
    result.verify = Verify_Image(image, kCheckThreadsBesideHashes, share(0), &cancel);
    for (std::thread& t : beside)
        t.join();
    return result;
}

QString Dat_Text(const ProofPart& part) {
    if (part.matches.empty())
        return QCoreApplication::translate("Velmora_Tinto", "DAT: nessuna corrispondenza") +
               QStringLiteral("\n");
    QString text;
    for (const DatRom* rom : part.matches)
        text += QStringLiteral("DAT: %1 (%2)\n")
                    .arg(QString::fromStdString(rom->game), QString::fromStdString(rom->name));
    return text;
}

QString Hash_Text(const ProofPart& part, bool withDat) {
    QString text =
        QStringLiteral("CRC-32: %1\nMD5: %2\nSHA-1: %3\n")
            .arg(QString::fromStdString(part.hashes.crc32), QString::fromStdString(part.hashes.md5),
                 QString::fromStdString(part.hashes.sha1));
    return withDat ? text + Dat_Text(part) : text;
}

// The hashes part of the result, after the sector counts.
QString Proof_Summary(const Check_Result& result, bool withDat, const QString& datError) {
    QString text = QStringLiteral("\n\n");
    if (!result.now || !*result.now)
        return text +
               QCoreApplication::translate("Velmora_Tinto", "Hash non calcolati: %1")
                   .arg(result.now ? QString::fromStdString(result.now->error()) : QString());
    const ImageProof& now = **result.now;
    text += QCoreApplication::translate("Velmora_Tinto", "Hash di %1:\n")
                .arg(QString::fromStdString(now.image.file)) +
            Hash_Text(now.image, withDat);
    if (!result.original)
        text += QCoreApplication::translate(
            "Velmora_Tinto", "Originale: è questa immagine (nessun salvataggio nel registro).\n");
    else if (!*result.original)
        text += QCoreApplication::translate("Velmora_Tinto", "Originale: %1\n")
                    .arg(QString::fromStdString(result.original->error()));
    else
        text += QCoreApplication::translate("Velmora_Tinto",
                                            "Originale, prima del primo salvataggio:\n") +
                Hash_Text((*result.original)->image, withDat);
    for (const ProofPart& track : now.tracks)
        text += QCoreApplication::translate("Velmora_Tinto", "Traccia %1 (%2):\n")
                    .arg(track.track)
                    .arg(QString::fromStdString(track.file)) +
                Hash_Text(track, withDat);
    if (now.sheet)
        text += QCoreApplication::translate("Velmora_Tinto", "Foglio CUE (%1):\n")
                    .arg(QString::fromStdString(now.sheet->file)) +
                Hash_Text(*now.sheet, withDat);
    if (!datError.isEmpty())
        text +=
            QCoreApplication::translate("Velmora_Tinto", "File DAT non letto: %1\n").arg(datError);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Repairs the damaged sectors the user leaves ticked (all of them when there is one).
bool Repair(QWidget* parent, Image& image, Dialogs& dialogs,
            const std::vector<std::uint64_t>& damaged) {
    const QString title = QString::fromLatin1(kProgramName);
    std::vector<std::uint64_t> chosen = damaged;
    if (damaged.size() > 1) {
        QStringList items;
        for (const std::uint64_t s : damaged)
            items << QCoreApplication::translate("Velmora_Tinto", "Settore %1").arg(s);
        const auto ticked = dialogs.tickItems(
            parent, title,
            QCoreApplication::translate(
                "Velmora_Tinto",
                "Settori da riparare. Alcuni dischi hanno settori non validi di proposito "
                "(protezione dalla copia): togli la spunta a quelli da lasciare come sono."),
            items, QCoreApplication::translate("Velmora_Tinto", "&Ripara"));
        if (!ticked)
            return false;
        chosen.clear();
        for (const int i : *ticked)
            if (i >= 0 && std::size_t(i) < damaged.size())
                chosen.push_back(damaged[std::size_t(i)]);
        if (chosen.empty()) {
            dialogs.showMessage(
                parent, QMessageBox::Information, title,
                QCoreApplication::translate("Velmora_Tinto",
                                            "Nessun settore scelto: nulla è stato scritto."));
            return false;
        }
    }
    const RepairReport repaired = With_Progress<RepairReport>(
        parent,
        QCoreApplication::translate("Velmora_Tinto", "Riparazione dei settori danneggiati…"),
        [&image, &chosen](const Progress&, const CancelFlag&) {
            return Repair_Sectors(image, chosen, false);
        });
    if (repaired.cancelled) {
        dialogs.showMessage(parent, QMessageBox::Information, title,
                            QCoreApplication::translate(
                                "Velmora_Tinto", "Riparazione interrotta: nulla è stato scritto."));
        return false;
    }
    if (!repaired.status) {
        dialogs.showMessage(
            parent, QMessageBox::Critical, title,
            QCoreApplication::translate("Velmora_Tinto", "Riparazione non riuscita.") +
                QStringLiteral("\n") + QString::fromStdString(repaired.status.error));
        return false;
    }
    dialogs.showMessage(parent, QMessageBox::Information, title,
                        QCoreApplication::translate(
                            "Velmora_Tinto",
                            "Settori riparati: %1.\nLa riparazione si può annullare come ogni "
                            "altro salvataggio.")
                            .arg(Sector_List(repaired.repaired)));
    return !repaired.repaired.empty();
}

} // namespace

QString Sector_List(const std::vector<std::uint64_t>& sectors) {
    QStringList numbers;
    for (std::size_t i = 0; i < sectors.size() && i < kListedSectors; ++i)
        numbers << QString::number(sectors[i]);
    QString list = numbers.join(QStringLiteral(", "));
    if (sectors.size() > kListedSectors)
        list += QCoreApplication::translate("Velmora_Tinto", " e altri %1")
                    .arg(sectors.size() - kListedSectors);
    return list;
}

QString Verify_Summary(const VerifyReport& report) {
    QString text = QCoreApplication::translate("Velmora_Tinto",
                                               "Settori controllati: %1\n"
                                               "Mode 1: %2\n"
                                               "Mode 2 Form 1: %3\n"
                                               "Mode 2 Form 2: %4\n"
                                               "Senza sincronismo (audio o dati non grezzi): %5\n"
                                               "Senza EDC (non controllabili): %6\n")
                       .arg(report.sectors)
                       .arg(report.mode1)
                       .arg(report.form1)
                       .arg(report.form2)
                       .arg(report.noSync)
                       .arg(report.noEdc);
    if (report.damaged.empty())
        text += QCoreApplication::translate("Velmora_Tinto", "Nessun settore danneggiato.");
    else
        text += QCoreApplication::translate("Velmora_Tinto", "Settori danneggiati: %1 (%2).")
                    .arg(report.damaged.size())
                    .arg(Sector_List(report.damaged));
    if (report.trailingBytes)
        text += QCoreApplication::translate(
                    "Velmora_Tinto",
                    "\n%1 byte dopo l'ultimo settore intero non sono stati controllati.")
                    .arg(report.trailingBytes);
    return text;
}

bool Check_Image(QWidget* parent, Image& image, Dialogs& dialogs, const CueSheet* sheet,
                 const std::function<bool()>& beforeRepair) {
    const QString title = QString::fromLatin1(kProgramName);
    std::optional<Dat> dat;
    QString datError;
    if (const QString datPath = Dat_Setting(); !datPath.isEmpty()) {
        Result<Dat> read = Read_Dat(QFile::encodeName(datPath).toStdString());
        if (read)
            dat = std::move(read).value();
        else
            datError = QString::fromStdString(read.error());
    }
    const Check_Result checked = With_Progress<Check_Result>(
        parent,
        QCoreApplication::translate("Velmora_Tinto", "Verifica dei settori dell'immagine CD…"),
        [&](const Progress& progress, const CancelFlag& cancel) {
            return Check_And_Prove(image, sheet, dat ? &*dat : nullptr, progress, cancel);
        });
    const VerifyReport& report = checked.verify;
    const QString proof =
        report.status ? Proof_Summary(checked, dat.has_value(), datError) : QString();
    if (report.cancelled) {
        dialogs.showMessage(parent, QMessageBox::Information, title,
                            QCoreApplication::translate("Velmora_Tinto", "Verifica interrotta."));
        return false;
    }
    if (!report.status) {
        dialogs.showMessage(parent, QMessageBox::Critical, title,
                            QCoreApplication::translate("Velmora_Tinto", "Verifica non riuscita.") +
                                QStringLiteral("\n") + QString::fromStdString(report.status.error));
        return false;
    }
    if (report.damaged.empty()) {
        dialogs.showMessage(parent, QMessageBox::Information, title,
                            Verify_Summary(report) + proof);
        return false;
    }
    const int answer = dialogs.ask(
        parent, QMessageBox::Warning, title,
        Verify_Summary(report) + proof +
            QCoreApplication::translate(
                "Velmora_Tinto",
                "\n\n\"Ripara\" ricalcola i byte di controllo (EDC ed ECC) dei settori "
                "danneggiati; i loro dati restano come sono.") +
            (report.damaged.size() > 1
                 ? QCoreApplication::translate(
                       "Velmora_Tinto", "\nAlcuni dischi hanno settori non validi di proposito "
                                        "(protezione dalla copia): si sceglie poi quali riparare.")
                 : QString()),
        {QCoreApplication::translate("Velmora_Tinto", "&Ripara"),
         QCoreApplication::translate("Velmora_Tinto", "&Chiudi")},
        1);
    return answer == 0 && beforeRepair() && Repair(parent, image, dialogs, report.damaged);
}

} // namespace vt::ui
