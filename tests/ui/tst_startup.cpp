// What the quick start of the window must leave as it was: the team lists' sizes, the kit
// picture, drawn only once the layout gives it its room, and the image opened at start among
// the recent images, written after the first frame.

#include "fixture.h"

#include <artlabel.h>
#include <settings.h>
#include <zoneart.h>

#include <QComboBox>
#include <QTest>

using fixture::Harness;

namespace {

// A kit picture as the palette tab draws it for captions all "0000" and no slot chosen.
QImage Black_Kit(const vt::ui::ArtLabel& picture, qreal ratio) {
    vt::ui::ZoneColours colours;
    colours.fill(QColor(Qt::black));
    return vt::ui::Render_Kit(colours, picture.pictureSize(), ratio);
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        static fixture::Settings_Sandbox settings; // the user's recent images stay as they are
        sandbox = &settings;
    }
    void init() { sandbox->Clear(); }

    void teamListsTakeThePlainListsSize_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("pointSize"); // 0: the window's own
        for (const char* list : {"cboSeqSQ", "cboSeqSq2"}) {
            QTest::addRow("%s", list) << QString::fromLatin1(list) << 0;
            QTest::addRow("%s, larger font", list) << QString::fromLatin1(list) << 15;
        }
    }
    void teamListsTakeThePlainListsSize() {
        QFETCH(QString, list);
        QFETCH(int, pointSize);
        Harness h;
        QVERIFY(h.Start());
        auto* shown = h.Get<QComboBox>(list);
        QCOMPARE(shown->metaObject()->className(), "QComboBox");
        if (pointSize > 0) {
            QFont font = shown->font();
            font.setPointSize(pointSize);
            shown->setFont(font);
        }
        QComboBox plain;
        plain.setEditable(true);
        for (int i = 0; i < shown->count(); ++i)
            plain.addItem(shown->itemText(i));
        plain.setFont(shown->font()); // last: it drops any size measured before the entries
        QCOMPARE(shown->sizeHint(), plain.sizeHint());
        QCOMPARE(shown->minimumSizeHint(), plain.minimumSizeHint());
    }

    void kitPictureDrawnAtItsRoom() {
        Harness h;
        QVERIFY(h.Start());
        const auto* picture = h.Get<vt::ui::ArtLabel>("imgKit");
        QCOMPARE(picture->pixmap().toImage(), Black_Kit(*picture, h.window->devicePixelRatioF()));
        h.window->resize(h.window->size() * 3 / 2);
        QTRY_COMPARE(picture->pixmap().toImage(),
                     Black_Kit(*picture, h.window->devicePixelRatioF()));
    }

    void kitPictureInAGrabOfAWindowNeverShown() {
        Harness h;
        QVERIFY(h.window->start(h.imagePath));
        const QImage shot = h.window->grab().toImage();
        const auto* picture = h.Get<vt::ui::ArtLabel>("imgKit");
        QVERIFY(!picture->pixmap().isNull());
        QCOMPARE(picture->pixmap().toImage(), Black_Kit(*picture, h.window->devicePixelRatioF()));
        const QPoint shirt = picture->mapTo(h.window.get(), picture->rect().center());
        QCOMPARE(shot.pixelColor(shirt * shot.devicePixelRatio()), QColor(Qt::black));
    }

    void imageOpenedAtStartIsRemembered_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("window shown") << "shown";
        QTest::newRow("read before the first frame") << "read";
        QTest::newRow("window gone before the first frame") << "gone";
        QTest::newRow("another image opened next") << "other";
    }
    void imageOpenedAtStartIsRemembered() {
        QFETCH(QString, how);
        auto h = std::make_unique<Harness>();
        const QString first = QFileInfo(h->imagePath).absoluteFilePath();
        QStringList expected{first};
        if (how == "shown") {
            QVERIFY(h->Start());
            QTRY_COMPARE(Stored(), expected);
        } else if (how == "read") {
            QVERIFY(h->window->start(h->imagePath));
            QCOMPARE(vt::ui::Recent_Images(), expected);
        } else if (how == "gone") {
            QVERIFY(h->window->start(h->imagePath));
            h.reset();
            QCOMPARE(Stored(), expected);
        } else {
            QVERIFY(h->Start());
            const QString other = h->dir.filePath(QStringLiteral("other.bin"));
            fixture::Image{other};
            h->dialogs.answer(other);
            h->Click(QStringLiteral("cmdOpen"));
            expected.prepend(QFileInfo(other).absoluteFilePath());
            QCOMPARE(vt::ui::Recent_Images(), expected);
            h.reset();
            QCOMPARE(Stored(), expected);
        }
    }

  private:
    // The recent images as the settings file holds them, read by no function of the window.
    static QStringList Stored() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                         QStringLiteral("Velmora_Tinto"), QStringLiteral("velmora-tinto"))
            .value(QStringLiteral("recentImages"))
            .toStringList();
    }

    fixture::Settings_Sandbox* sandbox = nullptr;
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
