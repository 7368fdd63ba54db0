#include "patchpreview.h"

#include "changelist.h"
#include "controls.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vt::ui {

namespace {

constexpr QSize kStartSize{820, 600}; // logical pixels
constexpr int kConflictRows = 4;      // rows of conflicts shown before the list scrolls

QString State_Text(std::optional<PatchState> state) {
    if (!state)
        return QString();
    switch (*state) {
    case PatchState::Applied:
        return QCoreApplication::translate("Velmora_Tinto", "già applicata");
    case PatchState::PartlyApplied:
        return QCoreApplication::translate("Velmora_Tinto", "applicata in parte");
    case PatchState::OtherImage:
        return QCoreApplication::translate("Velmora_Tinto", "per un'altra immagine");
    case PatchState::Applicable:
        break;
    }
    return QString();
}

} // namespace

PatchPreview::PatchPreview(const PatchPreviewRequest& request, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgAnteprimaPatch"));
    QStringList names, quoted;
    for (const PreviewedPatch& patch : request.several) {
        names << patch.name;
        quoted << QStringLiteral("\"%1\"").arg(patch.name);
    }
    const bool several = !request.several.empty();
    setWindowTitle(several
                       ? QCoreApplication::translate("Velmora_Tinto", "Anteprima delle patch %1")
                             .arg(names.join(QStringLiteral(", ")))
                       : QCoreApplication::translate("Velmora_Tinto", "Anteprima della patch %1")
                             .arg(request.name));
    const QString what =
        several
            ? QCoreApplication::translate("Velmora_Tinto", "Che cosa cambiano insieme le patch %1 "
                                                           "nell'immagine CD:")
                  .arg(quoted.join(QStringLiteral(", ")))
            : QCoreApplication::translate("Velmora_Tinto", "Che cosa cambia la patch \"%1\" "
                                                           "nell'immagine CD:")
                  .arg(request.name);
    auto* heading = Plain_Label(
        what + (request.details.isEmpty() ? QString() : QStringLiteral("\n") + request.details),
        "lblPatch");
    heading->setWordWrap(true);
    QStringList stateLines;
    if (several) {
        for (const PreviewedPatch& patch : request.several)
            if (const QString words = State_Text(patch.state); !words.isEmpty()) {
                states_ << patch.name + QStringLiteral(": ") + words;
                stateLines << QCoreApplication::translate("Velmora_Tinto",
                                                          "Stato della patch \"%1\": %2")
                                  .arg(patch.name, words);
            }
    } else {
        stateWords_ = State_Text(request.state);
        if (!stateWords_.isEmpty())
            stateLines << QCoreApplication::translate("Velmora_Tinto", "Stato della patch: %1")
                              .arg(stateWords_);
    }
    state_ = Plain_Label(stateLines.join(QLatin1Char('\n')), "lblStato");
    QFont bold = state_->font();
    bold.setBold(true);
    state_->setFont(bold);
    state_->setVisible(!stateLines.isEmpty());

    list_ = Named(new ChangeListView(false), "lstModifiche");
    list_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Squadre cambiate"));
    counts_ = Plain_Label(Other_Changes_Text(request.report), "lblAltriByte");
    auto teams = Changed_Teams(request.report, request.before);
    if (teams) {
        if (teams->empty())
            counts_->setText(
                QCoreApplication::translate("Velmora_Tinto", "Nessuna squadra cambia.") +
                QStringLiteral(" ") + counts_->text());
        list_->setTeams(std::move(teams).value());
    } else {
        counts_->setText(
            QCoreApplication::translate("Velmora_Tinto", "Lettura delle modifiche non riuscita: %1")
                .arg(QString::fromStdString(teams.error())));
    }

    auto* conflictCaption =
        Plain_Label(QCoreApplication::translate("Velmora_Tinto", "Conflitti tra le patch scelte:"),
                    "lblConflitti");
    conflicts_ = Named(new QListWidget, "lstConflitti");
    conflicts_->addItems(request.conflicts);
    const int row = std::max(conflicts_->sizeHintForRow(0), conflicts_->fontMetrics().height());
    conflicts_->setMaximumHeight(row * kConflictRows + 2 * conflicts_->frameWidth());
    conflictCaption->setBuddy(conflicts_);
    // The window has no rule for who wins a conflict: the patches are then not applied at all.
    auto* refusal =
        Plain_Label(QCoreApplication::translate(
                        "Velmora_Tinto", "Le patch scelte danno valori diversi agli stessi byte: "
                                         "insieme non si possono applicare. Nulla è stato scritto "
                                         "nell'immagine CD."),
                    "lblConflittiEsito");
    refusal->setWordWrap(true);
    refusal->setFont(bold);
    const bool conflicting = !request.conflicts.isEmpty();
    for (QWidget* part : {static_cast<QWidget*>(conflictCaption), static_cast<QWidget*>(conflicts_),
                          static_cast<QWidget*>(refusal)})
        part->setVisible(conflicting);

    apply_ = Button(QCoreApplication::translate("Velmora_Tinto", "&Applica"), "cmdApplica");
    auto* cancel = Button(QCoreApplication::translate("Velmora_Tinto", "A&nnulla"), "cmdAnnulla");
    apply_->setEnabled(bool(teams) && !conflicting);
    // A patch for another image is not applied by a mere Enter.
    const bool risky =
        request.state == PatchState::OtherImage ||
        std::any_of(request.several.begin(), request.several.end(),
                    [](const PreviewedPatch& p) { return p.state == PatchState::OtherImage; });
    (risky || !apply_->isEnabled() ? cancel : apply_)->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject); // Esc as well, as QDialog's

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(state_);
    layout->addWidget(list_, 1);
    layout->addWidget(counts_);
    layout->addWidget(conflictCaption);
    layout->addWidget(conflicts_);
    layout->addWidget(refusal);
    layout->addLayout(buttons);
    resize(kStartSize);
}

bool PatchPreview::canApply() const {
    return apply_->isEnabled();
}

PatchPreviewShown PatchPreview::shown() const {
    PatchPreviewShown seen;
    seen.heading = findChild<QLabel*>(QStringLiteral("lblPatch"))->text();
    seen.state = stateWords_;
    seen.states = states_;
    if (const QWidget* rows = list_->widget())
        for (const QWidget* row : rows->findChildren<QWidget*>(QStringLiteral("rowSquadra"),
                                                               Qt::FindDirectChildrenOnly)) {
            seen.teams << row->findChild<QLabel*>(QStringLiteral("lblSquadra"))->text();
            seen.words << row->findChild<QLabel*>(QStringLiteral("lblCambi"))->text();
        }
    seen.counts = counts_->text();
    for (int row = 0; row < conflicts_->count(); ++row)
        seen.conflicts << conflicts_->item(row)->text();
    seen.canApply = canApply();
    return seen;
}

} // namespace vt::ui
