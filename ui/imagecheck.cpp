#include "imagecheck.h"

#include "dialogs.h"
#include "mainwindow.h"

#include <image.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>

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

bool Repair(QWidget* parent, Image& image, Dialogs& dialogs) {
    const QString title = QString::fromLatin1(kProgramName);
    const RepairReport repaired = With_Progress<RepairReport>(
        parent,
        QCoreApplication::translate("Velmora_Tinto", "Riparazione dei settori danneggiati…"),
        [&image](const Progress& progress, const CancelFlag& cancel) {
            return Repair_Image(image, false, progress, SaveOptions{}, &cancel);
        });
    if (repaired.cancelled) {
        dialogs.Show_Message(
            parent, QMessageBox::Information, title,
            QCoreApplication::translate("Velmora_Tinto",
                                        "Riparazione interrotta: nulla è stato scritto."));
        return false;
    }
    if (!repaired.status) {
        dialogs.Show_Message(
            parent, QMessageBox::Critical, title,
            QCoreApplication::translate("Velmora_Tinto", "Riparazione non riuscita.") +
                QStringLiteral("\n") + QString::fromStdString(repaired.status.error));
        return false;
    }
    dialogs.Show_Message(parent, QMessageBox::Information, title,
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

bool Check_Image(QWidget* parent, Image& image, Dialogs& dialogs) {
    const QString title = QString::fromLatin1(kProgramName);
    const VerifyReport report = With_Progress<VerifyReport>(
        parent,
        QCoreApplication::translate("Velmora_Tinto", "Verifica dei settori dell'immagine CD…"),
        [&image](const Progress& progress, const CancelFlag& cancel) {
            return Verify_Image(image, 0, progress, &cancel);
        });
    if (report.cancelled) {
        dialogs.Show_Message(parent, QMessageBox::Information, title,
                             QCoreApplication::translate("Velmora_Tinto", "Verifica interrotta."));
        return false;
    }
    if (!report.status) {
        dialogs.Show_Message(
            parent, QMessageBox::Critical, title,
            QCoreApplication::translate("Velmora_Tinto", "Verifica non riuscita.") +
                QStringLiteral("\n") + QString::fromStdString(report.status.error));
        return false;
    }
    if (report.damaged.empty()) {
        dialogs.Show_Message(parent, QMessageBox::Information, title, Verify_Summary(report));
        return false;
    }
    const int answer =
        dialogs.Ask(parent, QMessageBox::Warning, title,
                    Verify_Summary(report) +
                        QCoreApplication::translate(
                            "Velmora_Tinto",
                            "\n\n\"Ripara\" ricalcola i byte di controllo (EDC ed ECC) dei settori "
                            "danneggiati; i loro dati restano come sono."),
                    {QCoreApplication::translate("Velmora_Tinto", "&Ripara"),
                     QCoreApplication::translate("Velmora_Tinto", "&Chiudi")},
                    1);
    return answer == 0 && Repair(parent, image, dialogs);
}

} // namespace vt::ui
