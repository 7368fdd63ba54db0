// The window's editing comfort: unsaved changes, picking, preview, size and keyboard, driven
// through the real controls.

#include "fixture.h"

#include <artlabel.h>
#include <zoneart.h>

#include <QMenu>
#include <QSignalSpy>

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

using namespace fixture;
using vt::ui::SaveChoice;

Q_DECLARE_METATYPE(SaveChoice)

namespace {

const QString kUnsaved = QStringLiteral("Modifiche non salvate");
const QString kSaved = QStringLiteral("Salvataggio effettuato con successo");

void Write_File(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// One step a user takes on the palette tab of a window showing team 0, kit 1.
void Step(Harness& h, const QString& step) {
    if (step == "edit") { // slot 8 "0000" gets some red
        h.Click("optByte8");
        QTest::keyClick(h.Get<QScrollBar>("HScroll1"), Qt::Key_Right);
        h.Click("cmdMod");
    } else if (step == "same") { // slot 4 gets its own colour back
        h.Click("optByte4");
        h.Click("cmdMod");
    } else if (step == "paste") {
        QGuiApplication::clipboard()->setText(QStringLiteral("1F00"));
        h.Click("optByte8");
        h.Press(QKeySequence::Paste);
    } else if (step == "import") {
        const QString path = h.dir.filePath(QStringLiteral("kit.ADD"));
        Write_File(path, QByteArray("1F00").repeated(30) + "\r\n");
        h.dialogs.answer(path);
        h.Click("cmdImp");
    } else if (step == "image cut short") { // saves now refused: the kit lies past its end
        QVERIFY(QFile::resize(h.imagePath, Kit_Pos(0, 1) - 100));
    } else if (step == "import cancelled") {
        h.Click("cmdImp");
    } else if (step == "import wrong") {
        const QString path = h.dir.filePath(QStringLiteral("short.ADD"));
        Write_File(path, "1F00\r\n");
        h.dialogs.answer(path);
        h.Click("cmdImp");
    } else if (step == "drop") { // the next save question is answered "Non salvare"
        h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    } else if (step == "save") {
        h.Click("cmdSalva");
    } else if (step == "new") {
        h.Click("cmdNew");
    } else if (step == "team") {
        h.Pick("cboSeqSQ", 0);
    } else if (step == "kit 2") {
        h.Pick("cboShirt", 1);
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

void Steps(Harness& h, const QString& steps) {
    for (const QString& step : steps.split(QLatin1Char(','), Qt::SkipEmptyParts))
        Step(h, step.trimmed());
}

// Where a point of the art (its own 220 by 236 units) lies on a kit picture label, in the label's
// coordinates, at whatever size the picture is shown.
QPoint On_Picture(const Harness& h, const char* name, QPointF artPoint) {
    const QRect picture = h.Get<vt::ui::ArtLabel>(name)->pictureRect();
    return (QPointF(picture.topLeft()) + artPoint * (picture.width() / 220.0)).toPoint();
}

int Checked_Slot(const Harness& h) {
    for (int slot = 1; slot <= 15; ++slot)
        if (h.Get<QRadioButton>(QStringLiteral("optByte%1").arg(slot))->isChecked())
            return slot;
    return 0;
}

// What choosing a slot shows: its option, the sliders, the composed text, the zone picture.
QStringList Chosen_State(const Harness& h) {
    QStringList state{QString::number(Checked_Slot(h))};
    for (const char* slider : {"HScroll1", "HScroll2", "HScroll3"})
        state << QString::number(h.Get<QScrollBar>(slider)->value());
    state << h.Get<QLabel>("lblSomma")->text() << h.Get<QLineEdit>("Text5")->text();
    state << QString::number(h.Get<QLabel>("imgShirt")->pixmap().cacheKey() != 0 &&
                             !h.Get<QLabel>("imgShirt")->pixmap().isNull());
    state << QString::number(h.Get<QWidget>("lblMaglia")->isVisible());
    return state;
}

int Outline_Pixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == vt::ui::Zone_Outline_Colour().rgb();
    return count;
}

QString Status(const Harness& h) {
    return h.Get<QLabel>("statusLine")->text();
}

} // namespace

class ComfortTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void unsavedShown_data();
    void unsavedShown();
    void outcomeInStatusLine();
    void closeAsks_data();
    void closeAsks();
    void saveQuestionButtons_data();
    void saveQuestionButtons();
    void swatchPicksSlot_data();
    void swatchPicksSlot();
    void kitPicksZone_data();
    void kitPicksZone();
    void slotMenu();
    void sliderPreview();
    void windowSizes();
    void kitPicturesAtTheirOwnSize();
    void largeWindowGivesTheRoomToThePictures();
    void startFocusAndTabStops();
    void mnemonics_data();
    void mnemonics();
    void saveKey_data();
    void saveKey();
    void focusRing_data();
    void focusRing();
};

void ComfortTest::initTestCase() {
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
}

void ComfortTest::unsavedShown_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("unsaved");

    QTest::newRow("loaded") << "" << false;
    QTest::newRow("modified") << "edit" << true;
    QTest::newRow("own colour back") << "same" << false;
    QTest::newRow("edited back") << "edit, drop, team, same" << false;
    QTest::newRow("pasted") << "paste" << true;
    QTest::newRow("imported") << "import" << true;
    QTest::newRow("saved") << "edit, save" << false;
    QTest::newRow("imported, saved") << "import, save" << false;
    QTest::newRow("reset") << "edit, drop, new" << false;
    QTest::newRow("team reloaded") << "edit, drop, team" << false;
    QTest::newRow("other kit") << "edit, drop, kit 2" << false;
    QTest::newRow("other kit edited") << "kit 2, edit" << true;
}

void ComfortTest::unsavedShown() {
    QFETCH(QString, steps);
    QFETCH(bool, unsaved);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    Steps(h, steps);
    QCOMPARE(h.window->isWindowModified(), unsaved);
    QVERIFY(h.window->windowTitle().contains(QStringLiteral("[*]")));
    const QString status = Status(h);
    QVERIFY2(status.startsWith(QStringLiteral("game.bin")), qPrintable(status));
    QCOMPARE(status.contains(kUnsaved), unsaved);
    if (!steps.endsWith(QStringLiteral("new")))
        QVERIFY2(status.contains(QStringLiteral("Ireland, ") +
                                 h.Get<QComboBox>("cboShirt")->currentText()),
                 qPrintable(status));
    else
        QCOMPARE(status, QStringLiteral("game.bin"));
}

void ComfortTest::outcomeInStatusLine() {
    Harness h;
    QVERIFY(h.Start());
    auto* outcome = h.Get<QLabel>("statusOutcome");
    auto* timer = h.Get<QTimer>("statusOutcomeTimer");
    QCOMPARE(outcome->text(), QString());
    h.Pick("cboSeqSQ", 85);
    Steps(h, "kit 2, edit, save");
    QCOMPARE(h.Message_Texts(), QStringList(kSaved)); // the message box stays
    QCOMPARE(outcome->text(), QStringLiteral("Salvato: Boca Junior, 2^ Divisa"));
    QVERIFY(timer->isActive());
    QVERIFY(timer->interval() >= 2000 && timer->interval() <= 10000);

    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 94);
    h.Click("optRsH");
    h.Click("optBcA");
    h.Click("cmdSave");
    QCOMPARE(outcome->text(), QStringLiteral("Salvato: Boca Junior, HOME e AWAY"));
}

void ComfortTest::closeAsks_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<SaveChoice>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written"); // the image holds the edit afterwards

    QTest::newRow("nothing unsaved") << "same" << false << SaveChoice::Stay << true << false;
    QTest::newRow("saved before") << "edit, save" << false << SaveChoice::Stay << true << true;
    QTest::newRow("save") << "edit" << true << SaveChoice::Save << true << true;
    QTest::newRow("drop") << "edit" << true << SaveChoice::Discard << true << false;
    QTest::newRow("stay") << "edit" << true << SaveChoice::Stay << false << false;
    QTest::newRow("save refused") << "edit, image cut short" << true << SaveChoice::Save << false
                                  << false;
    QTest::newRow("import cancelled, nothing read")
        << "import cancelled" << false << SaveChoice::Stay << true << false;
    QTest::newRow("import pending") << "import" << true << SaveChoice::Stay << false << false;
    QTest::newRow("wrong import, reset")
        << "import wrong" << false << SaveChoice::Stay << true << false;
}

void ComfortTest::closeAsks() {
    QFETCH(QString, steps);
    QFETCH(bool, asked);
    QFETCH(SaveChoice, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    Steps(h, steps);
    const QByteArray before = Read_All(h.imagePath);
    const qsizetype messages = h.Message_Texts().size();
    h.dialogs.answerSave(answer);
    QCOMPARE(h.window->close(), closed);
    QCOMPARE(h.dialogs.saveQuestions.size(), qsizetype(asked ? 1 : 0));
    if (asked)
        QVERIFY2(h.dialogs.saveQuestions[0].contains(QStringLiteral("Ireland, 1^ Divisa")),
                 qPrintable(h.dialogs.saveQuestions[0]));
    QCOMPARE(h.window->isVisible(), !closed);
    QCOMPARE(Held(h.imagePath), !closed);
    const QByteArray after = Read_All(h.imagePath);
    if (written)
        QCOMPARE(after.mid(Kit_Pos(0, 1) - 1 + 14, 2), Hex("0100")); // slot 8
    else
        QCOMPARE(after, before);
    if (answer == SaveChoice::Save && asked) // the save's own message, or its refusal
        QCOMPARE(h.Message_Texts().size(), messages + 1);
}

void ComfortTest::saveQuestionButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QMessageBox::ButtonRole>("role");
    QTest::addColumn<SaveChoice>("choice");

    // Each with a key of its own (Alt+S, Alt+N, Alt+A).
    QTest::newRow("Salva") << "&Salva" << QMessageBox::AcceptRole << SaveChoice::Save;
    QTest::newRow("Non salvare") << "&Non salvare" << QMessageBox::DestructiveRole
                                 << SaveChoice::Discard;
    QTest::newRow("Annulla") << "&Annulla" << QMessageBox::RejectRole << SaveChoice::Stay;
}

void ComfortTest::saveQuestionButtons() {
    QFETCH(QString, button);
    QFETCH(QMessageBox::ButtonRole, role);
    QFETCH(SaveChoice, choice);

    QStringList texts;
    QMessageBox::ButtonRole clickedRole = QMessageBox::InvalidRole;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton* shown : box->buttons()) {
            texts << shown->text();
            if (shown->text() == button) {
                clickedRole = box->buttonRole(shown);
                shown->click();
            }
        }
    });
    vt::ui::QtDialogs dialogs;
    QCOMPARE(dialogs.askSave(nullptr, QStringLiteral("Velmora_Tinto"), QStringLiteral("?"), true),
             choice);
    texts.sort();
    QCOMPARE(texts, QStringList({"&Annulla", "&Non salvare", "&Salva"}));
    QCOMPARE(clickedRole, role);
}

void ComfortTest::swatchPicksSlot_data() {
    QTest::addColumn<int>("slot");   // of team 0, kit 1
    QTest::addColumn<int>("before"); // slot chosen first, 0 for none

    QTest::newRow("white") << 1 << 0;
    QTest::newRow("top bit") << 2 << 5;
    QTest::newRow("shirt") << 15 << 15; // already chosen: nothing runs again
}

void ComfortTest::swatchPicksSlot() {
    QFETCH(int, slot);
    QFETCH(int, before);

    Harness byOption, bySwatch;
    for (Harness* h : {&byOption, &bySwatch}) {
        QVERIFY(h->Start());
        h->Pick("cboSeqSQ", 0);
        if (before > 0)
            h->Click(QStringLiteral("optByte%1").arg(before));
        QTest::keyClick(h->Get<QScrollBar>("HScroll2"), Qt::Key_End); // moved since
    }
    byOption.Click(QStringLiteral("optByte%1").arg(slot));
    bySwatch.Click(QStringLiteral("lblByte%1").arg(slot));
    QCOMPARE(Checked_Slot(bySwatch), slot);
    QCOMPARE(Chosen_State(bySwatch), Chosen_State(byOption));
    QCOMPARE(bySwatch.Get<QLabel>("imgShirt")->pixmap().toImage(),
             byOption.Get<QLabel>("imgShirt")->pixmap().toImage());
}

void ComfortTest::kitPicksZone_data() {
    QTest::addColumn<QPointF>("artPoint"); // in the art's own units
    QTest::addColumn<int>("slot");         // 0: none
    QTest::addColumn<double>("grown");     // window size over its first size

    QTest::newRow("shirt front") << QPointF(110, 100) << 15 << 1.0;
    QTest::newRow("between the stripes, grown") << QPointF(110, 120) << 15 << 1.6;
    QTest::newRow("stripe over the front") << QPointF(87, 100) << 6 << 1.0;
    QTest::newRow("badge over the front") << QPointF(136, 57) << 9 << 1.0;
    QTest::newRow("badge, grown") << QPointF(136, 57) << 9 << 1.6;
    QTest::newRow("neck mark") << QPointF(103, 38) << 10 << 1.0;
    QTest::newRow("outline over the waistband") << QPointF(110, 154) << 1 << 1.0;
    QTest::newRow("shorts") << QPointF(92, 190) << 11 << 1.0;
    QTest::newRow("shorts side stripe") << QPointF(60, 210) << 12 << 1.0;
    QTest::newRow("background") << QPointF(8, 8) << 0 << 1.0;
    QTest::newRow("background, grown") << QPointF(8, 230) << 0 << 1.6;
}

void ComfortTest::kitPicksZone() {
    QFETCH(QPointF, artPoint);
    QFETCH(int, slot);
    QFETCH(double, grown);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.window->resize(h.window->size() * grown);
    QApplication::processEvents();
    QTest::mouseClick(h.Get<QWidget>("imgKit"), Qt::LeftButton, {},
                      On_Picture(h, "imgKit", artPoint));
    QCOMPARE(Checked_Slot(h), slot);
    if (slot > 0)
        QCOMPARE(h.Get<QLabel>("imgShirt")->pixmap().toImage(),
                 vt::ui::Zone_Picture(slot, h.window->devicePixelRatioF(),
                                      h.Get<QLabel>("imgShirt")->pixmap().size() /
                                          h.window->devicePixelRatioF())
                     .toImage());
    QTest::mouseClick(h.Get<QWidget>("imgKit"), Qt::RightButton, {},
                      On_Picture(h, "imgKit", QPointF(110, 100)));
    QCOMPARE(Checked_Slot(h), slot); // only a left click picks
}

void ComfortTest::slotMenu() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    auto* menu = h.Get<QMenu>("mnuSlot");
    const auto run = [&](const char* part, const QString& text) {
        auto* widget = h.Get<QWidget>(part);
        QTest::mouseClick(widget, Qt::RightButton); // a press alone opens no menu offscreen
        emit widget->customContextMenuRequested(widget->rect().center());
        QVERIFY(menu->isVisible());
        for (QAction* action : menu->actions())
            if (action->text() == text)
                action->trigger();
        menu->hide();
    };
    QStringList texts, keys;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        keys << action->shortcut().toString();
    }
    QCOMPARE(texts, QStringList({"Copia colore", "Incolla colore", "Scegli colore…"}));
    QCOMPARE(keys, QStringList({"Ctrl+C", "Ctrl+V", ""}));

    run("lblByte5", "Copia colore"); // "1F00"
    QCOMPARE(Checked_Slot(h), 5);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1F00"));
    run("optByte8", "Incolla colore");
    QCOMPARE(Checked_Slot(h), 8);
    QCOMPARE(h.Caption(8), QStringLiteral("1F00"));
    h.dialogs.answerColour(QColor(0, 0, 255));
    run("lblByte3", "Scegli colore…");
    QCOMPARE(h.dialogs.colourRequests.size(), std::size_t(1));
    QCOMPARE(h.Get<QLabel>("lblSomma")->text(), QStringLiteral("007C"));
    QVERIFY(h.dialogs.messages.empty());
    // The tab's own copy key works again once the menu is closed.
    QGuiApplication::clipboard()->clear();
    h.Get<QWidget>("optByte5")->setFocus();
    h.Press(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(kTeam0Kit1[3 - 1]));
}

void ComfortTest::sliderPreview() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte15"); // the shirt front, "0102"
    const QPoint front = On_Picture(h, "imgKit", QPointF(110, 100));
    const auto seen = [&] {
        const QImage shot = h.Get<QWidget>("imgKit")->grab().toImage();
        return std::make_pair(shot.pixelColor(front * shot.devicePixelRatio()),
                              Outline_Pixels(shot));
    };
    const auto [chosenColour, solidRing] = seen();
    QCOMPARE(chosenColour, QColor(8, 132, 0));
    QVERIFY(solidRing > 100);

    auto* red = h.Get<QScrollBar>("HScroll1");
    QTest::keyClick(red, Qt::Key_End);
    const auto [previewColour, dashedRing] = seen();
    QCOMPARE(previewColour, QColor(255, 132, 0));
    QVERIFY2(dashedRing > solidRing / 5 && dashedRing < solidRing * 4 / 5,
             qPrintable(QStringLiteral("%1 of %2").arg(dashedRing).arg(solidRing)));
    QCOMPARE(h.Caption(15), QStringLiteral("0102")); // only "Modifica Colore" writes the slot
    QVERIFY(!h.window->isWindowModified());

    QTest::keyClick(red, Qt::Key_Home); // back at the slot's colour (red 1): no preview
    QTest::keyClick(red, Qt::Key_Right);
    QCOMPARE(seen(), std::make_pair(QColor(8, 132, 0), solidRing));
    QTest::keyClick(red, Qt::Key_End);
    h.Click("cmdMod");
    QCOMPARE(h.Caption(15), QStringLiteral("1F02"));
    QCOMPARE(seen().first, QColor(255, 132, 0));
    QVERIFY(seen().second > dashedRing); // applied: the ring is whole again
}

void ComfortTest::kitPicturesAtTheirOwnSize() {
    // The first window gives the kit pictures the art's own logical size at any scale: Qt's own
    // first size, two thirds of a screen that is small in logical pixels, shrank them.
    // No window place kept from an earlier test.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora_Tinto"),
              QStringLiteral("velmora-tinto"))
        .clear();
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    QApplication::processEvents();
    for (const char* name : {"imgKit", "imgShirt"}) {
        const QPixmap pixmap = h.Get<QLabel>(name)->pixmap();
        if (pixmap.isNull())
            continue; // the zone picture shows once a slot is chosen
        QCOMPARE((QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize(),
                 vt::ui::kZonePictureSize);
    }
    QVERIFY(!h.Get<QLabel>("imgKit")->pixmap().isNull());
}

void ComfortTest::largeWindowGivesTheRoomToThePictures() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte11");
    const auto widths = [&] {
        return QList<int>{h.Get<QWidget>("lblByte1")->width(), h.Get<QWidget>("HScroll1")->width(),
                          h.Get<QWidget>("Label1")->width()};
    };
    h.window->resize(h.window->sizeHint());
    QApplication::processEvents();
    const QList<int> first = widths();
    const int firstPicture = h.Get<vt::ui::ArtLabel>("imgKit")->pictureRect().width();

    h.window->resize(1904, 1000); // maximised on a 1920x1080 screen
    QApplication::processEvents();
    // Swatches, sliders and the colour preview keep their size; the kit pictures take the room.
    QCOMPARE(widths(), first);
    QVERIFY(h.Get<vt::ui::ArtLabel>("imgKit")->pictureRect().width() > 2 * firstPicture);
    // Each caption stays right under its picture.
    for (const auto& [picture, caption] :
         {std::pair{"imgKit", "lblKit"}, {"imgShirt", "lblMaglia"}}) {
        const auto* label = h.Get<vt::ui::ArtLabel>(picture);
        const QRect shown(label->mapTo(h.window.get(), label->pictureRect().topLeft()),
                          label->pictureRect().size());
        const auto* text = h.Get<QWidget>(caption);
        const int top = text->mapTo(h.window.get(), QPoint(0, 0)).y();
        QVERIFY2(top > shown.bottom() && top - shown.bottom() < 16,
                 qPrintable(
                     QStringLiteral("%1: %2 under %3").arg(caption).arg(top).arg(shown.bottom())));
        QVERIFY(text->geometry().width() >= text->minimumWidth());
    }
}

void ComfortTest::windowSizes() {
    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte11");
    const QSize first = h.window->sizeHint(); // the size a roomy screen starts with
    const QSize smallest = h.window->minimumSizeHint();
    QVERIFY2(smallest.width() <= 940 && smallest.height() <= 460,
             qPrintable(QStringLiteral("%1x%2").arg(smallest.width()).arg(smallest.height())));
    QVERIFY(smallest.height() < first.height());

    const double ratio = h.window->devicePixelRatioF();
    const qreal artAspect = 220.0 / 236.0;
    int lastWidth = 0;
    for (const QSize size : {smallest, first, first * 1.8}) {
        h.window->resize(size);
        QApplication::processEvents();
        QCOMPARE(h.window->size(), size);
        // Every control stays inside the window and clear of the status line.
        const QRect inside = h.window->rect();
        const QRect status = h.Get<QWidget>("statusLine")->geometry();
        for (QWidget* child : h.window->findChildren<QWidget*>()) {
            if (!child->isVisible() || child->isWindow())
                continue;
            const QRect placed(child->mapTo(h.window.get(), QPoint(0, 0)), child->size());
            QVERIFY2(inside.contains(placed), qPrintable(child->objectName()));
        }
        QVERIFY(status.bottom() <= inside.bottom());
        for (const char* name : {"imgKit", "imgShirt"}) {
            const QPixmap pixmap = h.Get<QLabel>(name)->pixmap();
            QCOMPARE(pixmap.devicePixelRatio(), ratio); // drawn at the screen's own pixels
            const QSizeF shown = QSizeF(pixmap.size()) / ratio;
            QVERIFY2(qAbs(shown.width() / shown.height() - artAspect) < 0.02, name);
            QVERIFY(shown.width() <= h.Get<QLabel>(name)->contentsRect().width());
        }
        const int width = h.Get<QLabel>("imgKit")->pixmap().width();
        QVERIFY2(width >= lastWidth,
                 qPrintable(QStringLiteral("%1 after %2").arg(width).arg(lastWidth)));
        lastWidth = width;
    }
    QVERIFY(lastWidth / ratio > 148 * 1.3);
}

void ComfortTest::startFocusAndTabStops() {
    Harness h;
    QVERIFY(h.Start());
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QCOMPARE(QApplication::focusWidget(), h.Get<QWidget>("cboSeqSQ"));
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte1");
    h.Get<QWidget>("cboSeqSQ")->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    // Buttons are Tab stops or not as the platform's settings say.
    for (const char* stop :
         {"txtSqHEX", "cboShirt", "optByte1", "HScroll1", "HScroll2", "HScroll3"})
        QVERIFY2(reached.contains(stop), stop);
    for (const char* box : {"Text5", "Text6", "Text7"})
        QVERIFY2(!reached.contains(box), box);
}

void ComfortTest::mnemonics_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");   // without the mnemonic mark
    QTest::addColumn<QString>("target"); // what the key reaches: focused, or clicked for buttons

    const auto row = [](int tab, const char* name, const char* text, const char* target) {
        QTest::newRow(name) << tab << name << text << target;
    };
    row(0, "Label2", "Rosso", "HScroll1");
    row(0, "Label3", "Verde", "HScroll2");
    row(0, "Label4", "Blu", "HScroll3");
    row(0, "Label6", "Squadra", "cboSeqSQ");
    row(0, "Label7", "Tipo di Divisa", "cboShirt");
    row(0, "cmdMod", "Modifica Colore", "cmdMod");
    row(0, "cmdPick", "Scegli colore…", "cmdPick");
    row(0, "cmdOpen", "Apri Immagine CD", "cmdOpen");
    row(0, "cmdSalva", "Salva Modifiche", "cmdSalva");
    row(0, "cmdNew", "New", "cmdNew");
    row(0, "cmdImp", "Importa Maglia", "cmdImp");
    row(0, "cmdExp", "Esporta Maglia", "cmdExp");
    row(1, "Label9", "Squadra", "cboSeqSq2");
    row(1, "Label10", "HOME", "optBcH");
    row(1, "Label11", "AWAY", "optBcA");
    row(1, "cmdSave", "Salva Modifica", "cmdSave");
}

void ComfortTest::mnemonics() {
    QFETCH(int, tab);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, target);

    Harness h;
    QVERIFY(h.Start());
    h.Pick("cboSeqSQ", 0);
    h.Click("optByte1");
    auto* tabs = h.Get<QTabWidget>("SSTab1");
    tabs->setCurrentIndex(tab);
    if (tab == 1)
        h.Pick("cboSeqSq2", 0);
    QWidget* control = h.Get<QWidget>(name);
    auto* label = qobject_cast<QLabel*>(control);
    auto* button = qobject_cast<QAbstractButton*>(control);
    const QString marked = label ? label->text() : button->text();
    QCOMPARE(QString(marked).remove(QLatin1Char('&')), text);
    const QKeySequence key = QKeySequence::mnemonic(marked);
    QVERIFY(!key.isEmpty());

    // No other control of the tab answers the same key.
    for (QWidget* other : tabs->widget(tab)->findChildren<QWidget*>()) {
        QString otherText;
        if (auto* otherLabel = qobject_cast<QLabel*>(other); otherLabel && otherLabel->buddy())
            otherText = otherLabel->text();
        else if (auto* otherButton = qobject_cast<QAbstractButton*>(other))
            otherText = otherButton->text();
        if (other != control && !otherText.isEmpty())
            QVERIFY2(QKeySequence::mnemonic(otherText) != key, qPrintable(other->objectName()));
    }

    h.dialogs.answerCancel(); // for the buttons that open a file dialog
    h.Get<QWidget>(tab == 0 ? "txtSqHEX" : "txtSqHEX2")->setFocus();
    QSignalSpy clicked(h.Get<QWidget>(target), SIGNAL(clicked()));
    QTest::keySequence(QApplication::focusWidget(), key);
    if (button)
        QVERIFY(clicked.count() == 1 || clicked.wait(2000));
    else
        QCOMPARE(QApplication::focusWidget(), h.Get<QWidget>(target));
}

void ComfortTest::saveKey_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("team");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("palette") << 0 << true << QStringList(kSaved);
    QTest::newRow("palette, no team") << 0 << false << QStringList();
    QTest::newRow("classes") << 1 << true << QStringList(kSaved);
    QTest::newRow("classes, no team") << 1 << false << QStringList();
}

void ComfortTest::saveKey() {
    QFETCH(int, tab);
    QFETCH(bool, team);
    QFETCH(QStringList, messages);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(tab);
    if (team && tab == 0) {
        h.Pick("cboSeqSQ", 0);
        Step(h, "edit");
    } else if (team) {
        h.Pick("cboSeqSq2", 0);
        h.Click("optRsH");
        h.Click("optBcA");
    }
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Save);
    QCOMPARE(h.Message_Texts(), messages);
    const QByteArray after = Read_All(h.imagePath);
    QCOMPARE(after != before, team);
    if (team && tab == 0)
        QVERIFY(!h.window->isWindowModified());
    if (team && tab == 1)
        QCOMPARE(after.mid(Home_Pos(0) - 1, 2), Hex("1F00"));
}

void ComfortTest::focusRing_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("control");

    QTest::newRow("slider") << 0 << "HScroll2";
    QTest::newRow("slot option") << 0 << "optByte1";
    QTest::newRow("button") << 0 << "cmdMod";
    QTest::newRow("class option, white") << 1 << "optBcH";
    QTest::newRow("class option, blue") << 1 << "optBlA";
    QTest::newRow("class option, black") << 1 << "optNrA";
}

void ComfortTest::focusRing() {
    QFETCH(int, tab);
    QFETCH(QString, control);

    Harness h;
    QVERIFY(h.Start());
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(tab);
    h.Pick(tab == 0 ? "cboSeqSQ" : "cboSeqSq2", 0);
    h.window->activateWindow(); // as a shown window is on a desktop
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    auto* target = h.Get<QWidget>(control);
    target->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    auto* ring = h.Get<QWidget>("focusRing");
    QVERIFY(ring->isVisible());
    const QRect placed(target->mapTo(h.window.get(), QPoint(0, 0)), target->size());
    QVERIFY(ring->geometry().contains(placed));
    // Around the control, the bright band and its dark edge.
    const QImage shot = h.window->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QPoint left(placed.left() - 2, placed.center().y());
    const QPoint outside(placed.left() - 3, placed.center().y());
    QCOMPARE(shot.pixelColor(left * ratio), QColor(0xff, 0xc2, 0x1a));
    QCOMPARE(shot.pixelColor(outside * ratio), QColor(0x10, 0x10, 0x10));
    QCOMPARE(shot.pixelColor((placed.center()) * ratio),
             target->grab().toImage().pixelColor(target->rect().center() * ratio)); // uncovered
    QVERIFY(ring->testAttribute(Qt::WA_TransparentForMouseEvents));

    h.Get<QWidget>(tab == 0 ? "cboSeqSQ" : "cboSeqSq2")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QVERIFY(!ring->geometry().contains(placed)); // moved on with the focus
}

QTEST_MAIN(ComfortTest)
#include "tst_comfort.moc"
