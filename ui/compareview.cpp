#include "compareview.h"

#include "changelist.h"
#include "controls.h"

#include <changes.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    : QWidget(parent, Qt::Window), image_(image), source_(std::make_unique<Image>()) {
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
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(source_->path()))).fileName();
}

QString CompareView::setSource(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    auto opened = std::make_unique<Image>();
    const Status status = opened->Open_Image(QFile::encodeName(path).toStdString(),
                                             OpenMode::MustExist, Access::ReadOnly);
    if (!status)
        return QCoreApplication::translate("Velmora_Tinto",
                                           "L'immagine \"%1\" non si può aprire per il confronto.")
                   .arg(shown) +
               QStringLiteral("\n") + QString::fromStdString(status.error);
    const std::int64_t size = opened->size(), ours = image_.size();
    if (size != ours)
        return QCoreApplication::translate(
                   "Velmora_Tinto",
                   "L'immagine \"%1\" è lunga %2 byte e l'immagine CD aperta %3: si confrontano "
                   "solo immagini della stessa dimensione.")
            .arg(shown)
            .arg(qlonglong(size))
            .arg(qlonglong(ours));
    source_ = std::move(opened);
    setWindowTitle(
        QCoreApplication::translate("Velmora_Tinto", "Confronto con %1").arg(sourceName()));
    compare();
    return QString();
}

void CompareView::closeEvent(QCloseEvent* event) {
    source_->Close_Image();
    list_->setTeams({});
    QWidget::closeEvent(event);
}

void CompareView::imageChanged() {
    if (source_->is_open())
        compare();
}

void CompareView::compare() {
    std::vector<ChangedTeam> teams;
    if (!image_.is_open()) {
        summary_->setText(
            QCoreApplication::translate("Velmora_Tinto", "Nessuna immagine CD aperta"));
        list_->setTeams({});
        return;
    }
    const Result<ChangeReport> report = Diff_Images(image_, *source_);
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
    if (!failure.isEmpty())
        summary_->setText(QCoreApplication::translate("Velmora_Tinto", "Confronto non riuscito: %1")
                              .arg(failure));
    else if (teams.empty())
        summary_->setText(
            QCoreApplication::translate("Velmora_Tinto", "Nessuna squadra è diversa in %1.")
                .arg(sourceName()) +
            QStringLiteral(" ") + Other_Changes_Text(*report));
    else
        summary_->setText(QCoreApplication::translate(
                              "Velmora_Tinto",
                              "%1 squadre diverse in %2: spunta quelle da importare. Prima: "
                              "l'immagine CD aperta; dopo: %2.")
                              .arg(teams.size())
                              .arg(sourceName()) +
                          QStringLiteral(" ") + Other_Changes_Text(*report));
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
