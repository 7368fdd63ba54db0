#pragma once

// What the tests of the window's tabs and commands share beside the fixture.

#include "fixture.h"

#include <faults.h>
#include <image.h>
#include <journal.h>
#include <palette.h>
#include <swatch.h>
#include <zoneart.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace fixture {

using Message = vt::ui::ScriptedDialogs::Message;

inline const QString kSaved = QStringLiteral("Salvataggio effettuato con successo");
inline const QString kWrongFile = QStringLiteral("File non corretto");
inline const QString kInUse = QStringLiteral("Accesso negato, Immagine CD già aperta");
inline const QString kNoHome =
    QStringLiteral("Attenzione non hai scelto il\n\r colore della maglia HOME");
inline const QString kNoAway =
    QStringLiteral("Attenzione non hai scelto il\n\r colore della maglia AWAY");
inline const QString kFirstKit = QStringLiteral("1^ Divisa");

inline QStringList Kit_Texts(int team, int kit) {
    QStringList texts;
    for (int slot = 1; slot <= 15; ++slot)
        texts << (team == 0 && kit == 1 ? QString::fromLatin1(kTeam0Kit1[slot - 1])
                                        : Slot_Text(team, kit, slot));
    return texts;
}

inline void Write_File(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

inline QByteArray Replaced(QByteArray bytes, std::int32_t position, const QByteArray& run) {
    bytes.replace(position - 1, run.size(), run);
    return bytes;
}

// The zone picture imgShirt shows, and the one the zone art draws for `pictureId`.
inline QImage Zone_Shown(const Harness& h) {
    return h.Get<QLabel>("imgShirt")->pixmap().toImage();
}
inline QImage Zone_Art(const Harness& h, int pictureId) {
    return vt::ui::Zone_Picture(pictureId, h.window->devicePixelRatioF()).toImage();
}

// Inside a slot's frame: its top right corner (where the top-bit mark goes), its bottom left
// corner (background only), and how many colours one column of its left margin shows.
struct SwatchLook {
    QColor corner;
    QColor background;
    int marginColours = 0;
};

inline SwatchLook Look_Of(const Harness& h, int slot) {
    auto* label = h.Get<QLabel>(QStringLiteral("lblByte%1").arg(slot));
    const QRect inside = label->contentsRect();
    SwatchLook look;
    look.corner = h.Seen(label->objectName(), inside.topRight() + QPoint(-1, 1));
    look.background = h.Seen(label->objectName(), inside.bottomLeft() + QPoint(1, -1));
    QSet<QRgb> colours;
    for (int y = inside.top() + 1; y < inside.bottom(); ++y)
        colours.insert(h.Seen(label->objectName(), QPoint(inside.left() + 1, y)).rgb());
    look.marginColours = int(colours.size());
    return look;
}

// Exports that cannot go to the program folder go to the documents folder: keep it here.
inline void Keep_Home_Here() {
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
}

} // namespace fixture
