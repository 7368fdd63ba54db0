#include "tabhost.h"

#include <QCoreApplication>

namespace vt::ui {

void TabHost::showFailure(const QString& action, const std::string& error) {
    QString text = action;
    if (!error.empty())
        text += QStringLiteral("\n") + QString::fromStdString(error);
    message(QMessageBox::Critical, text);
}

bool TabHost::reportSave(const Status& saved, const QString& action) {
    if (saved.kind == Failure::PastEnd) {
        tellPastEnd(saved.position, action);
        return false;
    }
    if (!saved) {
        showFailure(QCoreApplication::translate("Velmora_Tinto", "Salvataggio non riuscito."),
                    saved.error);
        return false;
    }
    message(QMessageBox::Information,
            QCoreApplication::translate("Velmora_Tinto", "Salvataggio effettuato con successo"));
    return true;
}

void TabHost::warnNoTeam(const QString& nothingDone) {
    message(QMessageBox::Warning,
            QCoreApplication::translate("Velmora_Tinto", "Nessuna squadra selezionata: ") +
                nothingDone);
}

QString Nothing_Saved_Text() {
    return QCoreApplication::translate("Velmora_Tinto", "nulla è stato salvato.");
}

} // namespace vt::ui
