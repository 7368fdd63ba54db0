#include "classtab.h"

#include "controls.h"
#include "tabhost.h"

#include <colour.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace vt::ui {

namespace {

const QString kHome = QStringLiteral("HOME = ");
const QString kAway = QStringLiteral("AWAY = ");

// The core keeps the class names in Italian; here they are marked for the translation.
[[maybe_unused]] constexpr const char* kClassNames[] = {
    QT_TRANSLATE_NOOP("Velmora_Tinto", "Bianco"),  QT_TRANSLATE_NOOP("Velmora_Tinto", "Nero"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "Verde"),   QT_TRANSLATE_NOOP("Velmora_Tinto", "Giallo"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "Rosso"),   QT_TRANSLATE_NOOP("Velmora_Tinto", "Blu"),
    QT_TRANSLATE_NOOP("Velmora_Tinto", "Celeste"), QT_TRANSLATE_NOOP("Velmora_Tinto", "Violetto")};

QString Class_Name(std::string_view name) {
    return QCoreApplication::translate("Velmora_Tinto", std::string(name).c_str());
}

// The class name of a stored code; a code of no class shows itself.
QString Class_Text(const std::string& code) {
    if (const auto name = Class_Name_For_Code(code))
        return Class_Name(*name);
    return QCoreApplication::translate("Velmora_Tinto", "sconosciuta (%1)").arg(From_Bytes(code));
}

QString Missing_Class(const QString& side) {
    return QCoreApplication::translate("Velmora_Tinto", "Attenzione non hai scelto il") +
           QChar(10) + QChar(13) +
           QCoreApplication::translate("Velmora_Tinto", " colore della maglia ") + side;
}

// Black or white, whichever reads better on `background`.
QColor Text_Colour_On(const QColor& background) {
    return Black_Text_Reads_Better({background.red(), background.green(), background.blue()})
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

// A class option painted in the colour its class code stands for; a disabled one fades.
void Paint_Class_Option(QRadioButton* option, const ColourClass& colourClass) {
    const auto levels = Colour15::From_Text(colourClass.code);
    const QColor colour = levels ? QColor(Level_To_8bit(levels->red), Level_To_8bit(levels->green),
                                          Level_To_8bit(levels->blue))
                                 : QColor(Qt::gray);
    QPalette palette = option->palette();
    const QColor panel = palette.color(QPalette::Window);
    option->setBackgroundRole(QPalette::Button);
    const QColor faded = QColor::fromRgbF(0.35 * colour.redF() + 0.65 * panel.redF(),
                                          0.35 * colour.greenF() + 0.65 * panel.greenF(),
                                          0.35 * colour.blueF() + 0.65 * panel.blueF());
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor background = disabled ? faded : colour;
        palette.setColor(group, QPalette::Button, background); // a button's background role
        palette.setColor(group, QPalette::WindowText, Text_Colour_On(background));
    }
    option->setPalette(palette);
    option->setAutoFillBackground(true);
    option->setContentsMargins(4, 2, 8, 2);
}

} // namespace

// One click on a class option, with every option's state before and after it (the clash rule
// changes the other side). Pushed once it is done, so its first redo has nothing to do.
class ClassEdit final : public QUndoCommand {
  public:
    ClassEdit(ClassTab& tab, const QString& what, ClassTab::OptionState before,
              ClassTab::OptionState after)
        : QUndoCommand(what), tab_(tab), before_(before), after_(after) {}
    void undo() override { tab_.restoreOptionState(before_); }
    void redo() override {
        if (done_)
            tab_.restoreOptionState(after_);
        done_ = true;
    }

  private:
    ClassTab& tab_;
    ClassTab::OptionState before_;
    ClassTab::OptionState after_;
    bool done_ = false;
};

ClassTab::OptionState ClassTab::optionState() const {
    OptionState state;
    for (int k = 0; k < kClassCount; ++k) {
        state.checked[k] = homeOptions_[k]->isChecked();
        state.enabled[k] = homeOptions_[k]->isEnabled();
        state.checked[kClassCount + k] = awayOptions_[k]->isChecked();
        state.enabled[kClassCount + k] = awayOptions_[k]->isEnabled();
    }
    state.clicked = clicked_;
    return state;
}

void ClassTab::restoreOptionState(const OptionState& state) {
    // Set as they were, with no clash rule run on the way.
    for (QButtonGroup* group : {homeGroup_, awayGroup_}) {
        const QSignalBlocker blocked(group);
        Uncheck_All(group);
    }
    for (int k = 0; k < kClassCount; ++k) {
        for (const auto& [option, at] :
             {std::pair{homeOptions_[k], k}, std::pair{awayOptions_[k], kClassCount + k}}) {
            const QSignalBlocker blocked(option);
            option->setChecked(state.checked[at]);
            option->setEnabled(state.enabled[at]);
        }
    }
    clicked_ = state.clicked;
    lastState_ = state;
    emit shownChanged();
}

void ClassTab::startEdits() {
    edits_->clear();
    lastState_ = optionState();
}

ClassTab::ClassTab(Image& image, TabHost& host, QWidget* parent)
    : QWidget(parent), image_(image), host_(host) {
    edits_ = new QUndoStack(this);
    edits_->setObjectName(QStringLiteral("undoClassi"));
    build();
    connectHandlers();
    chainTabOrder();
}

void ClassTab::build() {
    team_ = Build_Team_Picker(TeamList::List3D, {"Label9", "cboSeqSq2", "txtSqHEX2"}, this,
                              [this] { onTeamPicked(); });

    storedFrame_ = Named(new QGroupBox(QCoreApplication::translate(
                             "Velmora_Tinto", "Situazione Squadra Selezionata")),
                         "fraSit");
    storedHome_ = Plain_Label(kHome, "lblHome");
    storedAway_ = Plain_Label(kAway, "lblAway");
    auto* situation = new QVBoxLayout(storedFrame_);
    situation->addWidget(storedHome_);
    situation->addWidget(storedAway_);
    Keep_Place_When_Hidden(storedFrame_);
    storedFrame_->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("AWAY = sconosciuta (DDDD)")) + 40);
    storedFrame_->hide();

    saveButton_ =
        Button(QCoreApplication::translate("Velmora_Tinto", "&Salva Modifica"), "cmdSave");
    saveButton_->setToolTip(QCoreApplication::translate(
        "Velmora_Tinto", "Scrive nell'immagine CD le classi di colore HOME e AWAY scelte"));
    saveButton_->setEnabled(false);

    auto* teamColumn = new QVBoxLayout;
    teamColumn->setSpacing(4);
    teamColumn->addSpacing(12);
    teamColumn->addWidget(team_.caption);
    teamColumn->addWidget(team_.list);
    teamColumn->addSpacing(12);
    teamColumn->addWidget(team_.storedName);
    teamColumn->addSpacing(24);
    teamColumn->addWidget(storedFrame_);
    teamColumn->addSpacing(20);
    teamColumn->addWidget(saveButton_, 0, Qt::AlignHCenter);
    teamColumn->addStretch(1);

    modifyFrame_ = Named(new QGroupBox(QCoreApplication::translate(
                             "Velmora_Tinto", "Modifica abbinamento colore maglie")),
                         "fraMod");
    QLabel* homeCaption = Plain_Label(QStringLiteral("&HOME"), "Label10");
    QLabel* awayCaption = Plain_Label(QStringLiteral("&AWAY"), "Label11");
    homeCaption->setAlignment(Qt::AlignCenter);
    awayCaption->setAlignment(Qt::AlignCenter);
    QGroupBox* homeFrame = Frame("Frame4", QStringLiteral("HOME"));
    QGroupBox* awayFrame = Frame("Frame3", QStringLiteral("AWAY"));
    homeGroup_ = new QButtonGroup(this);
    awayGroup_ = new QButtonGroup(this);
    auto* homeColumn = new QVBoxLayout(homeFrame);
    auto* awayColumn = new QVBoxLayout(awayFrame);
    const auto& classes = Colour_Classes();
    for (int k = 0; k < kClassCount; ++k) {
        const ColourClass& colourClass = classes[static_cast<std::size_t>(k)];
        const QString name = Class_Name(colourClass.name);
        const QString stem = From_Bytes(colourClass.stem);
        homeOptions_[k] = new QRadioButton(name);
        awayOptions_[k] = new QRadioButton(name);
        homeOptions_[k]->setObjectName(QStringLiteral("opt%1H").arg(stem));
        awayOptions_[k]->setObjectName(QStringLiteral("opt%1A").arg(stem));
        homeOptions_[k]->setAccessibleName(name + QStringLiteral(" HOME"));
        awayOptions_[k]->setAccessibleName(name + QStringLiteral(" AWAY"));
        homeOptions_[k]->setToolTip(
            QCoreApplication::translate("Velmora_Tinto",
                                        "%1 come classe di colore della divisa HOME")
                .arg(name));
        awayOptions_[k]->setToolTip(
            QCoreApplication::translate("Velmora_Tinto",
                                        "%1 come classe di colore della divisa AWAY")
                .arg(name));
        for (QRadioButton* option : {homeOptions_[k], awayOptions_[k]})
            Paint_Class_Option(option, colourClass);
        homeGroup_->addButton(homeOptions_[k], k);
        awayGroup_->addButton(awayOptions_[k], k);
        homeColumn->addWidget(homeOptions_[k], 0, Qt::AlignLeft);
        awayColumn->addWidget(awayOptions_[k], 0, Qt::AlignLeft);
    }
    homeCaption->setBuddy(homeOptions_[0]);
    awayCaption->setBuddy(awayOptions_[0]);
    // One width for all, so the options line up as a column of colour chips.
    int chipWidth = 0;
    for (int k = 0; k < kClassCount; ++k)
        chipWidth = std::max(
            {chipWidth, homeOptions_[k]->sizeHint().width(), awayOptions_[k]->sizeHint().width()});
    for (int k = 0; k < kClassCount; ++k) {
        homeOptions_[k]->setMinimumWidth(chipWidth);
        awayOptions_[k]->setMinimumWidth(chipWidth);
    }
    auto* modify = new QGridLayout(modifyFrame_);
    modify->setHorizontalSpacing(18);
    modify->addWidget(homeCaption, 0, 0);
    modify->addWidget(awayCaption, 0, 1);
    modify->addWidget(homeFrame, 1, 0);
    modify->addWidget(awayFrame, 1, 1);
    modifyFrame_->setEnabled(false);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(28);
    columns->addLayout(teamColumn, 4);
    auto* modifyColumn = new QVBoxLayout;
    modifyColumn->addWidget(modifyFrame_);
    modifyColumn->addStretch(1);
    columns->addLayout(modifyColumn, 5);

    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->addLayout(columns, 1);
    pageLayout->addWidget(Credit_Label("Label8"), 0, Qt::AlignRight);
}

void ClassTab::connectHandlers() {
    connect(homeGroup_, &QButtonGroup::idToggled, this, [this](int k, bool checked) {
        if (checked)
            onClassChosen(Side::Home, k);
    });
    connect(awayGroup_, &QButtonGroup::idToggled, this, [this](int k, bool checked) {
        if (checked)
            onClassChosen(Side::Away, k);
    });
    for (const auto& [group, side] : {std::pair{homeGroup_, QStringLiteral("HOME")},
                                      std::pair{awayGroup_, QStringLiteral("AWAY")}})
        connect(group, &QButtonGroup::idClicked, this, [this, side](int k) {
            clicked_ = true;
            const OptionState before = lastState_;
            lastState_ = optionState();
            if (lastState_ != before)
                edits_->push(new ClassEdit(
                    *this,
                    QCoreApplication::translate("Velmora_Tinto", "Classe %1 di %2: %3")
                        .arg(side, shownTeamText(),
                             Class_Name(Colour_Classes()[static_cast<std::size_t>(k)].name)),
                    before, lastState_));
            emit shownChanged();
        });
    connect(saveButton_, &QPushButton::clicked, this, &ClassTab::onSaveClicked);
}

void ClassTab::chainTabOrder() {
    QList<QWidget*> chain{team_.list, team_.storedName};
    for (QRadioButton* option : homeOptions_)
        chain.append(option);
    for (QRadioButton* option : awayOptions_)
        chain.append(option);
    chain.append(saveButton_);
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void ClassTab::showImageState(bool open) {
    team_.list->setEnabled(open);
    if (!open)
        saveButton_->setEnabled(false);
}

void ClassTab::startOver() {
    team_.clear();
    Uncheck_All(homeGroup_);
    Uncheck_All(awayGroup_);
    enableAllOptions();
    modifyFrame_->setEnabled(false);
    storedHome_->setText(QStringLiteral("HOME ="));
    storedAway_->setText(QStringLiteral("AWAY ="));
    saveButton_->setEnabled(false);
    clicked_ = false;
    startEdits();
    emit shownChanged();
}

std::pair<int, int> ClassTab::storedClasses() const {
    const StoredClasses stored = Read_Classes(image_, team_.selectedTeam());
    const auto& classes = Colour_Classes();
    const auto index = [&classes](const std::string& code) {
        for (int k = 0; k < kClassCount; ++k)
            if (classes[static_cast<std::size_t>(k)].code == code)
                return k;
        return -1;
    };
    if (!stored.status)
        return {-2, -2}; // what the image holds cannot be told: never equal to a choice
    return {index(stored.homeCode), index(stored.awayCode)};
}

bool ClassTab::hasUnsavedChanges() const {
    if (!clicked_ || team_.selectedTeam() < 0 || !image_.isOpen())
        return false;
    return storedClasses() != std::pair(chosenClass(Side::Home), chosenClass(Side::Away));
}

QString ClassTab::unsavedText() const {
    if (!hasUnsavedChanges())
        return QString();
    return QCoreApplication::translate("Velmora_Tinto",
                                       "Le classi di colore di %1 hanno modifiche non salvate.")
        .arg(shownTeamText());
}

void ClassTab::discardChanges() {
    clicked_ = false;
    startEdits();
    emit shownChanged();
}

QString ClassTab::shownTeamText() const {
    const int team = team_.selectedTeam();
    return team < 0 ? QString() : team_.list->itemText(team);
}

void ClassTab::onTeamPicked() {
    clicked_ = false;
    team_.showTeamName(image_);
    showStoredClasses();
    storedFrame_->show();
    modifyFrame_->setEnabled(true);
    saveButton_->setEnabled(true);
    startEdits();
    emit shownChanged();
}

void ClassTab::rereadTeam(int team) {
    const int shown = team_.selectedTeam();
    if (shown < 0 || (team >= 0 && team != shown))
        return;
    team_.showTeamName(image_);
    showStoredClasses();
    startEdits();
    emit shownChanged();
}

void ClassTab::showStoredClasses() {
    const StoredClasses stored = Read_Classes(image_, team_.selectedTeam());
    storedHome_->setText(kHome + Class_Text(stored.homeCode));
    storedAway_->setText(kAway + Class_Text(stored.awayCode));
    if (!stored.status)
        host_.showFailure(QCoreApplication::translate(
                              "Velmora_Tinto", "Lettura delle classi di colore non riuscita."),
                          stored.status.error);
}

void ClassTab::enableAllOptions() {
    for (QRadioButton* option : awayOptions_)
        option->setEnabled(true);
    for (QRadioButton* option : homeOptions_)
        option->setEnabled(true);
}

void ClassTab::onClassChosen(Side side, int classIndex) {
    enableAllOptions();
    const auto& others = side == Side::Home ? awayOptions_ : homeOptions_;
    QButtonGroup* otherGroup = side == Side::Home ? awayGroup_ : homeGroup_;
    for (int k = 0; k < kClassCount; ++k) {
        if (!Classes_Clash(classIndex, k))
            continue;
        others[k]->setEnabled(false);
        if (others[k]->isChecked())
            Uncheck_All(otherGroup); // the other side may be left with no selection
    }
}

int ClassTab::chosenClass(Side side) const {
    return (side == Side::Home ? homeGroup_ : awayGroup_)->checkedId();
}

bool ClassTab::onSaveClicked() {
    const int team = team_.selectedTeam();
    if (team < 0) {
        host_.warnNoTeam(Nothing_Saved_Text());
        return false;
    }
    const int home = chosenClass(Side::Home);
    if (home < 0) {
        host_.message(QMessageBox::Warning, Missing_Class(QStringLiteral("HOME")));
        return false;
    }
    const int away = chosenClass(Side::Away);
    if (away < 0) {
        host_.message(QMessageBox::Warning, Missing_Class(QStringLiteral("AWAY")));
        return false;
    }
    const auto& classes = Colour_Classes();
    const std::string homeCode(classes[static_cast<std::size_t>(home)].code);
    const std::string awayCode(classes[static_cast<std::size_t>(away)].code);
    if (!host_.reportSave(Save_Classes(image_, team, homeCode, awayCode),
                          QCoreApplication::translate(
                              "Velmora_Tinto", "Salvataggio delle classi di colore non riuscito.")))
        return false;
    clicked_ = false;
    showStoredClasses();
    startEdits();
    emit shownChanged();
    emit classesSaved();
    emit outcome(QCoreApplication::translate("Velmora_Tinto", "Salvato: %1, HOME e AWAY")
                     .arg(team_.list->currentText()));
    return true;
}

bool ClassTab::save() {
    return saveButton_->isEnabled() && onSaveClicked();
}

} // namespace vt::ui
