#include "teampicker.h"

#include "controls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace vt::ui {

namespace {

// A list sized to its widest entry. Qt measures every entry for the preferred size and then
// again for the smallest, which comes out the same for such a list: the smallest is taken from
// the preferred. No Q_OBJECT: to styles, accessibility and tests it is a QComboBox.
class Team_List final : public QComboBox {
  public:
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

int TeamPicker::selectedTeam() const {
    return Selected_Entry(list);
}

void TeamPicker::showTeamName(const Image& image) const {
    storedName->clear();
    storedName->setText(From_Bytes(Show_Team_Name(image, selectedTeam(), teams)));
}

void TeamPicker::clear() const {
    list->setCurrentIndex(-1);
    list->clearEditText();
    storedName->clear();
}

TeamPicker Build_Team_Picker(TeamList teams, const TeamPicker::Names& names, QObject* context,
                             std::function<void()> onPick) {
    TeamPicker picker;
    picker.teams = teams;
    picker.caption =
        Plain_Label(QCoreApplication::translate("Velmora_Tinto", "S&quadra"), names.caption);
    picker.caption->setAlignment(Qt::AlignCenter);

    QComboBox* list = Named(new Team_List, names.list);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    QStringList entries;
    for (std::string_view team : Team_Names(teams))
        entries << From_Bytes(team);
    list->addItems(entries); // one insertion for the model and its completer, not one per team
    list->setCurrentIndex(-1);
    list->setMaxVisibleItems(20);
    // One line per team: the list measures one entry instead of all of them, at each font
    // change too, which keeps the window's start quick.
    if (auto* view = qobject_cast<QListView*>(list->view()))
        view->setUniformItemSizes(true);
    list->setToolTip(QCoreApplication::translate("Velmora_Tinto", "Seleziona la squadra"));
    list->setAccessibleName(QCoreApplication::translate("Velmora_Tinto", "Squadra"));
    Pass_Undo_On(list->lineEdit(), list);
    picker.caption->setBuddy(list);
    picker.list = list;

    picker.storedName = Named(new QLineEdit, names.storedName);
    picker.storedName->setAccessibleName(
        QCoreApplication::translate("Velmora_Tinto", "Nome nell'immagine"));

    QObject::connect(list, &QComboBox::activated, context, [list, onPick = std::move(onPick)] {
        // A pick typed in a different case shows the list's own spelling.
        if (list->currentIndex() >= 0)
            list->setEditText(list->itemText(list->currentIndex()));
        onPick();
    });
    return picker;
}

} // namespace vt::ui
