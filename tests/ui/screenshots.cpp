// vt_ui_screenshots FOLDER [IMAGE [TEAM]]: PNGs of both tabs in several states, to look at the
// layout; TEAM is an index of the palette tab's list (0 unless given).

#include "fixture.h"
#include "shots.h"

#include <zoneart.h>

#include <QPainter>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QWindow>

#include <cstdio>

int main(int argc, char* argv[]) {
    static fixture::Settings_Sandbox settings; // the user's recent images stay as they are
    QApplication app(argc, argv);
    const std::optional<QDir> folder =
        Shot_Folder(argc, argv, "vt_ui_screenshots FOLDER [IMAGE [TEAM]]");
    if (!folder)
        return 2;
    const QDir& out = *folder;
    fixture::Harness h;
    if (argc > 2)
        h.imagePath = QString::fromLocal8Bit(argv[2]);
    if (!h.Start())
        return 1;
    auto* tabs = h.Get<QTabWidget>(QStringLiteral("SSTab1"));
    const auto shot = [&](const char* name) {
        QApplication::processEvents();
        h.window->grab().save(out.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };

    // A team of the sample image, both kits, a slot, a picked colour applied.
    const int team = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    std::fprintf(stderr, "size %dx%d, smallest %dx%d\n", h.window->width(), h.window->height(),
                 h.window->minimumSizeHint().width(), h.window->minimumSizeHint().height());
    shot("1-palette-start");
    h.Pick(QStringLiteral("cboSeqSQ"), team);
    shot("2-palette-kit1");
    // Unsaved changes: the title as the platform shows it, drawn above the window.
    h.Click(QStringLiteral("optByte15"));
    QTest::keyClick(h.Get<QScrollBar>(QStringLiteral("HScroll1")), Qt::Key_End);
    shot("2a-palette-slider-preview");
    h.Click(QStringLiteral("cmdMod"));
    {
        const QPixmap window = h.window->grab();
        const int bar = 26;
        QImage titled(QSize(window.width(), window.height() + bar * window.devicePixelRatio()),
                      QImage::Format_RGB32);
        titled.setDevicePixelRatio(window.devicePixelRatio());
        titled.fill(QColor(0x30, 0x34, 0x3c));
        QPainter painter(&titled);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, h.window->width(), bar), Qt::AlignCenter,
                         h.window->windowHandle()->title());
        painter.drawPixmap(0, bar, window);
        painter.end();
        titled.save(out.filePath(QStringLiteral("2b-palette-unsaved.png")));
    }
    // The focus frame on a slider.
    h.window->activateWindow();
    if (!QTest::qWaitForWindowActive(h.window.get()))
        qWarning("the window is not active: the focus frame may not show");
    h.Get<QWidget>(QStringLiteral("HScroll2"))->setFocus(Qt::TabFocusReason);
    shot("2c-palette-focus-slider");
    h.Click(QStringLiteral("optByte15"));
    shot("3-palette-slot15");
    h.dialogs.answerColour(QColor(200, 16, 40));
    h.Click(QStringLiteral("cmdPick"));
    h.Click(QStringLiteral("cmdMod"));
    shot("4-palette-picked");
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard); // the switch asks about the edit
    QTest::keyClick(h.Get<QComboBox>(QStringLiteral("cboShirt")), Qt::Key_Down);
    h.Click(QStringLiteral("optByte11"));
    shot("5-palette-kit2");
    // Captions a kit file may bring: no colour, top bit set.
    const QString odd = h.dir.filePath(QStringLiteral("odd.ADD"));
    QFile file(odd);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("<b>Z0080FFFF" + QByteArray("1F00").repeated(12)).repeated(2) +
                   "\r\n");
    file.close();
    h.dialogs.answer(odd);
    h.Click(QStringLiteral("cmdImp"));
    h.Click(QStringLiteral("optByte2"));
    shot("6-palette-odd-captions");
    // The new colour row, typed in: a level box and the #RRGGBB field.
    h.Click(QStringLiteral("optByte5"));
    h.Get<QSpinBox>(QStringLiteral("spnVerde"))->setValue(20);
    shot("6a-palette-colour-row");

    tabs->setCurrentIndex(1);
    shot("7-classes-start");
    h.Pick(QStringLiteral("cboSeqSq2"), 94);
    h.Click(QStringLiteral("optGlH"));
    h.Click(QStringLiteral("optBlA"));
    shot("8-classes-chosen");
    h.window->activateWindow();
    if (!QTest::qWaitForWindowActive(h.window.get()))
        qWarning("the window is not active: the focus frame may not show");
    h.Get<QWidget>(QStringLiteral("optBlA"))->setFocus(Qt::TabFocusReason);
    shot("8a-classes-focus-option");
    h.window->resize(h.window->minimumSizeHint());
    shot("9-classes-smallest");
    tabs->setCurrentIndex(0);
    shot("10-palette-smallest");
    h.window->resize(h.window->sizeHint() * 1.6);
    shot("12-palette-large");
    h.window->resize(1904, 1000); // maximised on a 1920x1080 screen
    shot("12a-palette-maximised");
    tabs->setCurrentIndex(1);
    shot("12b-classes-maximised");
    tabs->setCurrentIndex(0);

    // Every zone picture side by side, as the window shows them.
    const qreal ratio = h.window->devicePixelRatioF();
    const QSize cell = vt::ui::kZonePictureSize + QSize(8, 8);
    QImage sheet(QSize(cell.width() * 8, cell.height() * 2) * ratio, QImage::Format_RGB32);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int n = 0; n < 16; ++n) {
        const int id = n < 15 ? n + 1 : vt::ui::kPlainPicture;
        painter.drawPixmap(QPoint((n % 8) * cell.width() + 4, (n / 8) * cell.height() + 4),
                           vt::ui::Zone_Picture(id, ratio));
    }
    painter.end();
    sheet.save(out.filePath(QStringLiteral("11-zones.png")));

    // Saves to take back, and their history.
    h.window->resize(h.window->sizeHint());
    h.Pick(QStringLiteral("cboSeqSQ"), team);
    h.Click(QStringLiteral("optByte1"));
    h.Click(QStringLiteral("cmdMod"));
    h.Click(QStringLiteral("cmdSalva"));
    h.Click(QStringLiteral("cmdSalva"));
    h.Click(QStringLiteral("cmdAnnullaSalvataggio"));
    shot("14-palette-undone");
    h.Click(QStringLiteral("cmdCronologia"));
    if (auto* history = h.window->findChild<QDialog*>(QStringLiteral("dlgCronologia"))) {
        QApplication::processEvents();
        history->grab().save(out.filePath(QStringLiteral("15-history.png")));
    }

    // "Panoramica squadre": as it opens, narrowed by the filter with a team chosen.
    h.window->findChild<QAction*>(QStringLiteral("actPanoramica"))->trigger();
    auto* overview = h.Get<QWidget>(QStringLiteral("frmPanoramica"));
    if (!QTest::qWaitForWindowExposed(overview))
        return 1;
    const auto overviewShot = [&](const char* name) {
        QApplication::processEvents();
        overview->grab().save(out.filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    overviewShot("12-overview");
    auto* filter = h.Get<QLineEdit>(QStringLiteral("txtFiltro"));
    QTest::keyClicks(filter, QStringLiteral("ia"));
    auto* grid = h.Get<QAbstractItemView>(QStringLiteral("lstSquadre"));
    grid->setCurrentIndex(grid->model()->index(2, 0));
    overviewShot("13-overview-filtered");
    return 0;
}
