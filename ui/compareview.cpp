#include "compareview.h"

#include "changelist.h"
#include "controls.h"
#include "outsidefiles.h"

#include <changes.h>
#include <patchformat.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vt::ui {

namespace {

constexpr QSize kStartSize{860, 620}; // logical pixels: three teams' rows at a time

} // namespace

CompareView::CompareView(const Image& image, QWidget* parent)
    : QWidget(parent, Qt::Window), image_(image) {
    setObjectName(QStringLiteral("frmConfronto"));
    summary_ = Plain_Label(QString(), "lblRiepilogo");
    summary_->setWordWrap(true);
    list_ = Named(new ChangeListView(true), "lstDifferenze");
    list_->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Squadre diverse"));
    tickAll_ = Button(QCoreApplication::translate("Velmora_Tinto", "Seleziona &tutte"),
                      "cmdSelezionaTutte");
    palettes_ =
        Named(new QCheckBox(QCoreApplication::translate("Velmora_Tinto", "&Colori delle divise")),
              "chkColori");
    classes_ =
        Named(new QCheckBox(QCoreApplication::translate("Velmora_Tinto", "C&lassi di colore")),
              "chkClassi");
    palettes_->setChecked(true);
    classes_->setChecked(true);
    importButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "&Importa squadre selezionate"),
               "cmdImportaSquadre");
    importButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Copia nell'immagine CD aperta i colori e le classi scelti delle squadre "
                         "spuntate, come un salvataggio che Ctrl+Z (\"Annulla l'ultimo salvataggio "
                         "nell'immagine\") toglie"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(tickAll_);
    bottom->addStretch();
    bottom->addWidget(palettes_);
    bottom->addWidget(classes_);
    bottom->addWidget(importButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    resize(kStartSize);

    connect(list_, &ChangeListView::tickedChanged, this, &CompareView::updateImport);
    connect(palettes_, &QCheckBox::toggled, this, &CompareView::updateImport);
    connect(classes_, &QCheckBox::toggled, this, &CompareView::updateImport);
    connect(tickAll_, &QPushButton::clicked, this, [this] { list_->tickAll(true); });
    connect(importButton_, &QPushButton::clicked, this, [this] {
        if (!pick().teams2d.empty() || !pick().classesOnly.empty())
            emit importRequested();
    });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    updateImport();
}

CompareView::~CompareView() = default;

QString CompareView::sourceName() const {
    return QFileInfo(sourcePath_).fileName();
}

QString CompareView::refusal(const QString& path, const OpenedTeamSource& opened) const {
    const QString shown = Shown_Path(path);
    const QString detail = QString::fromStdString(opened.status.error);
    switch (opened.fault) {
    case SourceFault::Unreadable:
        return Lines({QCoreApplication::translate(
                          "Velmora_Tinto", "Il file \"%1\" non si può aprire per il confronto.")
                          .arg(shown),
                      detail});
    case SourceFault::NeitherImageNorPatch: {
        QStringList formats;
        for (const PatchFormatInfo& format : Patch_Formats())
            formats << QString::fromUtf8(format.display.data(), qsizetype(format.display.size()));
        const QString none =
            QCoreApplication::translate("Velmora_Tinto",
                                        "Il file \"%1\" non è né un'immagine CD della stessa "
                                        "dimensione né una patch (%2).")
                .arg(shown, formats.join(QStringLiteral(", ")));
        if (opened.size < 0)
            return Lines({none, detail});
        return Lines({none, QCoreApplication::translate(
                                "Velmora_Tinto",
                                "È lungo %1 byte e l'immagine CD aperta %2: si confrontano solo "
                                "immagini della stessa dimensione o patch.")
                                .arg(qlonglong(opened.size))
                                .arg(qlonglong(image_.size()))});
    }
    case SourceFault::OtherImage:
        return Lines({QCoreApplication::translate("Velmora_Tinto",
                                                  "La patch \"%1\" non è per questa immagine "
                                                  "CD: non c'è nulla da confrontare.")
                          .arg(shown),
                      detail});
    case SourceFault::BadPatch:
    case SourceFault::None:
        break;
    }
    return Lines(
        {QCoreApplication::translate("Velmora_Tinto", "La patch \"%1\" non si può leggere per il "
                                                      "confronto.")
             .arg(shown),
         detail});
}

QString CompareView::setSource(const QString& path) {
    OpenedTeamSource opened = Open_Team_Source(image_, Local_Path(path));
    if (!opened.source)
        return refusal(path, opened);
    source_ = std::move(opened.source);
    sourcePath_ = path;
    decodedFor_ = image_.path();
    setWindowTitle(
        QCoreApplication::translate("Velmora_Tinto", "Confronto con %1").arg(sourceName()));
    compare();
    return QString();
}

void CompareView::closeEvent(QCloseEvent* event) {
    source_.reset();
    list_->setTeams({});
    QWidget::closeEvent(event);
}

void CompareView::imageChanged() {
    if (!source_)
        return;
    if (source_->isPatch() && image_.isOpen() && image_.path() != decodedFor_) {
        // Another image: the patch is checked against it and decoded from it anew.
        OpenedTeamSource opened = Patch_Team_Source(image_, Local_Path(sourcePath_));
        if (!opened.source) {
            source_.reset();
            summary_->setText(refusal(sourcePath_, opened));
            list_->setTeams({});
            return;
        }
        source_ = std::move(opened.source);
        decodedFor_ = image_.path();
    }
    compare();
}

void CompareView::compare() {
    std::vector<ChangedTeam> teams;
    if (!image_.isOpen()) {
        summary_->setText(
            QCoreApplication::translate("Velmora_Tinto", "Nessuna immagine CD aperta"));
        list_->setTeams({});
        return;
    }
    const Result<ChangeReport> report = source_->Changes(image_);
    QString failure;
    if (report) {
        auto changed = Changed_Teams(*report, Image_Side(image_));
        if (changed)
            teams = std::move(changed).value();
        else
            failure = QString::fromStdString(changed.error());
    } else {
        failure = QString::fromStdString(report.error());
    }
    const bool patch = source_->isPatch();
    if (!failure.isEmpty())
        summary_->setText(QCoreApplication::translate("Velmora_Tinto", "Confronto non riuscito: %1")
                              .arg(failure));
    else if (teams.empty())
        summary_->setText(
            (patch
                 ? QCoreApplication::translate(
                       "Velmora_Tinto", "La patch %1 non cambia nessuna squadra dell'immagine "
                                        "CD aperta.")
                 : QCoreApplication::translate("Velmora_Tinto", "Nessuna squadra è diversa in %1."))
                .arg(sourceName()) +
            QStringLiteral("\n") + Other_Changes_Text(*report));
    else
        summary_->setText(
            (patch ? QCoreApplication::translate(
                         "Velmora_Tinto",
                         "%1 squadre cambiate dalla patch %2: spunta quelle da importare. Prima: "
                         "l'immagine CD aperta; dopo: con la patch.")
                   : QCoreApplication::translate(
                         "Velmora_Tinto",
                         "%1 squadre diverse in %2: spunta quelle da importare. Prima: "
                         "l'immagine CD aperta; dopo: %2."))
                .arg(teams.size())
                .arg(sourceName()) +
            QStringLiteral("\n") + Other_Changes_Text(*report));
    list_->setTeams(std::move(teams));
}

TeamPick CompareView::pick() const {
    TeamPick pick;
    pick.palettes = palettes_->isChecked();
    pick.classes = classes_->isChecked();
    if (!pick.palettes && !pick.classes)
        return pick;
    for (const ChangedTeam* team : list_->ticked()) {
        if (team->team2d >= 0)
            pick.teams2d.push_back(team->team2d);
        else if (pick.classes)
            pick.classesOnly.push_back(team->team3d);
    }
    return pick;
}

void CompareView::updateImport() {
    const TeamPick chosen = pick();
    importButton_->setEnabled(!chosen.teams2d.empty() || !chosen.classesOnly.empty());
    tickAll_->setEnabled(!list_->teams().empty());
}

} // namespace vt::ui
