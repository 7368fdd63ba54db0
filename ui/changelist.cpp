#include "changelist.h"

#include "controls.h"
#include "swatch.h"

#include <classes.h>
#include <hextext.h>
#include <palette.h>
#include <teams.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>

namespace vt::ui {

namespace {

constexpr int kArrowWidth = 28; // logical pixels between the two pictures

const std::array<const char*, 2> kKitNames = {QT_TRANSLATE_NOOP("Velmora_Tinto", "1^ Divisa"),
                                              QT_TRANSLATE_NOOP("Velmora_Tinto", "2^ Divisa")};

QString Kit_Text(int kit) {
    return QCoreApplication::translate("Velmora_Tinto", kKitNames[std::size_t(kit - 1)]);
}

QString Or_Unknown(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(Printable_Field(*text)) : QStringLiteral("?");
}

// Both kits of a team of the 2D list as one side holds them; nullopt where it is not known.
Result<std::optional<SheetTeam>> Side_Team(const SideReader& side, int team2d) {
    SheetTeam shown;
    shown.team = team2d;
    for (int kit = 1; kit <= 2; ++kit) {
        auto bytes = side(std::uint64_t(Kit_Pos(team2d, kit) - 1), kKitBytes);
        if (!bytes)
            return bytes.status();
        if (!bytes->has_value())
            return std::optional<SheetTeam>();
        const std::string text = Compact_Hex(**bytes);
        const auto captions = Kit_Captions(text);
        ZoneColours& colours = shown.kits[std::size_t(kit - 1)];
        for (int slot = 0; slot < kZoneCount; ++slot)
            colours[std::size_t(slot)] = Caption_Colour(From_Bytes(captions[std::size_t(slot)]));
    }
    return std::optional<SheetTeam>(shown);
}

// The 2D index of a team of the 3D list, -1 for one of that list alone.
int Team_2D_Of(int team3d) {
    for (int team = 0; team < kTeams2D; ++team)
        if (Team_3D_From_2D(team) == team3d)
            return team;
    return -1;
}

// The kits before and after, side by side, each as the overview paints a team's cell.
class KitPairPicture : public QWidget {
  public:
    KitPairPicture(const ChangedTeam& team, QWidget* parent)
        : QWidget(parent), before_(team.before), after_(team.after) {
        setObjectName(QStringLiteral("imgPrimaDopo"));
        setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Divise di %1 prima e dopo")
                              .arg(team.name));
        setFixedSize(sizeHint());
    }

    QSize sizeHint() const override {
        const QSize cell = Cell_Size();
        return {2 * cell.width() + kArrowWidth, cell.height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QSize cell = Cell_Size();
        const QColor text = palette().color(QPalette::Text);
        const auto side = [&](const std::optional<SheetTeam>& team, int left, const char* caption) {
            const QRect rect(QPoint(left, 0), cell);
            painter.setPen(palette().color(QPalette::Mid));
            painter.setBrush(palette().color(QPalette::Base));
            painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
            const QString name = QCoreApplication::translate("Velmora_Tinto", caption);
            QFont font = this->font();
            font.setBold(true);
            painter.setFont(font);
            if (team) {
                SheetTeam captioned = *team;
                captioned.name = name;
                Paint_Team_Cell(painter, rect, captioned, devicePixelRatioF(), text);
            } else {
                painter.setPen(text);
                painter.drawText(rect, Qt::AlignCenter,
                                 name + QStringLiteral("\n") +
                                     QCoreApplication::translate("Velmora_Tinto", "non noto"));
            }
        };
        side(before_, 0, QT_TRANSLATE_NOOP("Velmora_Tinto", "Prima"));
        painter.setPen(text);
        painter.drawText(QRect(cell.width(), 0, kArrowWidth, cell.height()), Qt::AlignCenter,
                         QStringLiteral("→"));
        side(after_, cell.width() + kArrowWidth, QT_TRANSLATE_NOOP("Velmora_Tinto", "Dopo"));
    }

  private:
    std::optional<SheetTeam> before_;
    std::optional<SheetTeam> after_;
};

} // namespace

Result<std::vector<ChangedTeam>> Changed_Teams(const ChangeReport& report,
                                               const SideReader& before) {
    std::map<int, ChangedTeam> byTeam; // by 3D index: the game's own order
    const auto team = [&byTeam](int team3d) -> ChangedTeam& {
        ChangedTeam& changed = byTeam[team3d];
        if (changed.team3d < 0) {
            changed.team3d = team3d;
            changed.team2d = Team_2D_Of(team3d);
            const TeamList list = changed.team2d >= 0 ? TeamList::List2D : TeamList::List3D;
            changed.name = From_Bytes(
                Team_Names(list)[std::size_t(changed.team2d >= 0 ? changed.team2d : team3d)]);
        }
        return changed;
    };
    // Slots by team and kit, for one line per kit.
    std::map<std::pair<int, int>, QStringList> kitSlots;
    for (const PaletteChange& c : report.palettes)
        kitSlots[{Team_3D_From_2D(c.team), c.kit}] << QString::number(c.slot);
    for (const auto& [key, numbers] : kitSlots) {
        ChangedTeam& changed = team(key.first);
        changed.importable = true;
        changed.words << QCoreApplication::translate("Velmora_Tinto", "%1: colori cambiati %2")
                             .arg(Kit_Text(key.second), numbers.join(QStringLiteral(", ")));
    }
    for (const ClassChange& c : report.classes) {
        ChangedTeam& changed = team(c.team);
        changed.importable = true;
        changed.words << QCoreApplication::translate("Velmora_Tinto", "Classe %1: %2 → %3")
                             .arg(c.side == ClassSide::Home ? QStringLiteral("HOME")
                                                            : QStringLiteral("AWAY"),
                                  Or_Unknown(c.old), QString::fromStdString(c.now));
    }
    for (const NameChange& c : report.names) {
        ChangedTeam& changed = team(c.list == TeamList::List2D ? Team_3D_From_2D(c.team) : c.team);
        changed.words << QCoreApplication::translate("Velmora_Tinto",
                                                     "Nome (lista %1): \"%2\" → \"%3\"")
                             .arg(c.list == TeamList::List2D ? QStringLiteral("2D")
                                                             : QStringLiteral("3D"),
                                  Or_Unknown(c.old),
                                  QString::fromStdString(Printable_Field(c.now)));
    }
    for (auto& [key, changed] : byTeam) {
        if (changed.team2d < 0)
            continue;
        auto was = Side_Team(before, changed.team2d);
        if (!was)
            return was.status();
        changed.before = *was;
        changed.after = *was;
    }
    // After: the colours the report gives, over those before.
    for (const PaletteChange& c : report.palettes) {
        ChangedTeam& changed = byTeam[Team_3D_From_2D(c.team)];
        if (changed.after)
            changed.after->kits[std::size_t(c.kit - 1)][std::size_t(c.slot - 1)] =
                Caption_Colour(QString::fromStdString(c.now));
    }
    std::vector<ChangedTeam> teams;
    for (auto& [key, changed] : byTeam)
        teams.push_back(std::move(changed));
    return teams;
}

QString Other_Changes_Text(const ChangeReport& report) {
    return QCoreApplication::translate(
               "Velmora_Tinto",
               "Settori con soli byte di controllo cambiati: %1. Altri byte cambiati: %2.")
        .arg(qulonglong(report.checkByteSectors.size()))
        .arg(qulonglong(report.otherBytes));
}

ChangeListView::ChangeListView(bool tickable, QWidget* parent)
    : QScrollArea(parent), tickable_(tickable) {
    setWidgetResizable(true);
    setFrameShape(QFrame::StyledPanel);
}

void ChangeListView::setTeams(std::vector<ChangedTeam> teams) {
    // The same teams read again (the image was written) keep their ticks.
    std::vector<int> wasTicked;
    for (const ChangedTeam* team : ticked())
        wasTicked.push_back(team->team3d);
    teams_ = std::move(teams);
    ticks_.clear();
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("righe"));
    auto* layout = new QVBoxLayout(rows_);
    for (const ChangedTeam& team : teams_) {
        auto* row = Named(new QFrame, "rowSquadra");
        row->setFrameShape(QFrame::StyledPanel);
        row->setProperty("team3d", team.team3d);
        auto* rowLayout = new QVBoxLayout(row);
        if (tickable_) {
            auto* tick = Named(new QCheckBox(team.name), "chkSquadra");
            QFont bold = tick->font();
            bold.setBold(true);
            tick->setFont(bold);
            tick->setEnabled(team.importable);
            tick->setChecked(team.importable && std::find(wasTicked.begin(), wasTicked.end(),
                                                          team.team3d) != wasTicked.end());
            if (!team.importable)
                tick->setToolTip(QCoreApplication::translate(
                    "Velmora_Tinto", "Differisce solo nel nome, che l'importazione non copia"));
            connect(tick, &QCheckBox::toggled, this, &ChangeListView::tickedChanged);
            ticks_.push_back(tick);
            rowLayout->addWidget(tick, 0, Qt::AlignLeft);
        } else {
            auto* name = Plain_Label(team.name, "lblSquadra");
            QFont bold = name->font();
            bold.setBold(true);
            name->setFont(bold);
            rowLayout->addWidget(name);
        }
        auto* body = new QHBoxLayout;
        if (team.team2d >= 0)
            body->addWidget(new KitPairPicture(team, row), 0, Qt::AlignTop);
        auto* words = Plain_Label(team.words.join(QLatin1Char('\n')), "lblCambi");
        words->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        words->setTextInteractionFlags(Qt::TextSelectableByMouse);
        body->addWidget(words, 1);
        rowLayout->addLayout(body);
        layout->addWidget(row);
    }
    layout->addStretch();
    setWidget(rows_); // the rows of before go with their old widget
    emit tickedChanged();
}

std::vector<const ChangedTeam*> ChangeListView::ticked() const {
    std::vector<const ChangedTeam*> out;
    for (std::size_t i = 0; i < ticks_.size(); ++i)
        if (ticks_[i]->isChecked() && ticks_[i]->isEnabled())
            out.push_back(&teams_[i]);
    return out;
}

void ChangeListView::tickAll(bool ticked) {
    for (QCheckBox* tick : ticks_)
        if (tick->isEnabled())
            tick->setChecked(ticked);
}

} // namespace vt::ui
