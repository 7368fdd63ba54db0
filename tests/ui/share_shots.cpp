// vt_ui_share_shots FOLDER: PNGs of the patch and palette commands, to look at them: the corner
// menu in both languages, the window after a palette import, the questions of a patch applied,
// the preview of several patches chosen together. Run with QT_SCALE_FACTOR=2 as well: the
// previews' names carry the pixel ratio.

#include "compare_fixture.h"
#include "patchfiles.h"
#include "shots.h"

#include <language.h>
#include <ppf.h>
#include <sample.h>
#include <sector.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

void Shoot_Menu(fixture::Harness& h, const QString& path) {
    auto* menu = h.Get<QMenu>(QStringLiteral("mnuComandi"));
    menu->popup(h.window->mapToGlobal(QPoint(h.window->width() - 260, 30)));
    QApplication::processEvents();
    menu->grab().save(path);
    menu->hide();
}

// A question as QtDialogs shows it.
void Shoot_Question(const vt::ui::ScriptedDialogs::Question& question, const QString& path) {
    QMessageBox box(question.message.icon, question.message.title, question.message.text,
                    QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    for (const QString& button : question.buttons)
        box.addButton(button, QMessageBox::AcceptRole);
    box.show();
    QApplication::processEvents();
    box.grab().save(path);
}

void Trigger(fixture::Harness& h, const char* name) {
    h.window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
}

// "Applica patch…" with `patches` chosen: the preview as the window shows it, to `path`.
bool Shoot_Preview(fixture::Harness& h, const QStringList& patches, const QString& path) {
    bool shot = false;
    h.dialogs.duringPreview = [&] {
        auto* preview = h.window->findChild<QDialog*>(QStringLiteral("dlgAnteprimaPatch"));
        if (!preview)
            return;
        preview->show();
        QApplication::processEvents();
        shot = preview->grab().save(path);
        preview->hide();
    };
    h.dialogs.answerFiles(patches);
    Trigger(h, "actApplicaPatch");
    h.dialogs.duringPreview = nullptr;
    return shot;
}

// Kits of two teams from a PPF and an IPS patch, one patch already there, and two that give
// one colour different values.
bool Shoot_Several_Patches(const QDir& out) {
    using namespace fixture;
    Harness h;
    h.imagePath = h.dir.filePath(QStringLiteral("sample.bin"));
    if (!vt::Make_Sample_Image(QFile::encodeName(h.imagePath).toStdString()) || !h.Start())
        return false;
    const QByteArray image = Read_All(h.imagePath);
    const QString ratio = QString::number(h.window->devicePixelRatioF());
    const QString italy = Ppf_File(h.dir.filePath(QStringLiteral("italia-2026.ppf")),
                                   Kit_Pos(kItaly, 1), Hex("1F00 1F00 FF7F"));
    const QString czech = Ips_File(h.dir.filePath(QStringLiteral("cechia-trasferta.ips")),
                                   Kit_Pos(kCzech, 2), Hex("E003 E003 007C 007C"));
    const QString old = Ppf_File(h.dir.filePath(QStringLiteral("vecchia.ppf")),
                                 Kit_Pos(kIreland, 1), image.mid(Kit_Pos(kIreland, 1) - 1, 4));
    const QString blue =
        Ppf_File(h.dir.filePath(QStringLiteral("italia-blu.ppf")), Kit_Pos(kItaly, 1), Hex("007C"));
    return Shoot_Preview(h, {italy, czech, old},
                         out.filePath(QStringLiteral("share-patches-%1x.png").arg(ratio))) &&
           Shoot_Preview(h, {italy, blue, czech},
                         out.filePath(QStringLiteral("share-patches-conflict-%1x.png").arg(ratio)));
}

} // namespace

int main(int argc, char* argv[]) {
    static fixture::Settings_Sandbox settings;
    QApplication app(argc, argv);
    const std::optional<QDir> folder = Shot_Folder(argc, argv, "vt_ui_share_shots FOLDER");
    if (!folder)
        return 2;
    const QDir& out = *folder;
    if (!Shoot_Several_Patches(out))
        return 1;

    {
        const auto translators = vt::ui::Install_Translations(QStringLiteral("en"));
        fixture::Harness h;
        if (!h.Start())
            return 1;
        Shoot_Menu(h, out.filePath(QStringLiteral("share-menu-en.png")));
    }

    fixture::Harness h;
    h.imagePath = h.dir.filePath(QStringLiteral("sample.bin"));
    if (!vt::Make_Sample_Image(QFile::encodeName(h.imagePath).toStdString()) || !h.Start())
        return 1;
    Shoot_Menu(h, out.filePath(QStringLiteral("share-menu.png")));

    // Kit 1 of team 10 to a palette, into kit 2 of team 20.
    const QString palette = h.dir.filePath(QStringLiteral("kit.gpl"));
    h.Pick(QStringLiteral("cboSeqSQ"), 10);
    h.dialogs.answer(palette);
    Trigger(h, "actEsportaTavolozza");
    QApplication::processEvents();
    h.window->grab().save(out.filePath(QStringLiteral("share-palette-source.png")));
    h.Pick(QStringLiteral("cboSeqSQ"), 20);
    h.Pick(QStringLiteral("cboShirt"), 1);
    QApplication::processEvents();
    h.window->grab().save(out.filePath(QStringLiteral("share-palette-before.png")));
    h.dialogs.answer(palette);
    Trigger(h, "actImportaTavolozza");
    QApplication::processEvents();
    h.window->grab().save(out.filePath(QStringLiteral("share-palette-imported.png")));

    // A patch that changes a valid sector without its check bytes.
    vt::Patch patch;
    patch.description = "Maglie della stagione nuova";
    patch.fileIdDiz = "Colori rifatti per 4 squadre.\r\nBuon divertimento!";
    patch.records.push_back({1134 * vt::kSectorSize + 100, {1, 2, 3}, {}});
    const vt::Bytes bytes = vt::Encode_Ppf3(patch);
    const QString patchPath = h.dir.filePath(QStringLiteral("stagione.ppf"));
    QFile file(patchPath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) < 0)
        return 1;
    file.close();
    h.dialogs.answerSave(vt::ui::SaveChoice::Discard);
    h.dialogs.answer(patchPath);
    h.dialogs.answerPreview(true);
    h.dialogs.answerButton(0);
    Trigger(h, "actApplicaPatch");
    for (std::size_t i = 0; i < h.dialogs.questions.size(); ++i)
        Shoot_Question(h.dialogs.questions[i],
                       out.filePath(QStringLiteral("share-patch-question-%1.png").arg(i + 1)));
    if (!h.dialogs.messages.empty())
        Shoot_Question({h.dialogs.messages.back(), {QStringLiteral("OK")}, 0},
                       out.filePath(QStringLiteral("share-patch-result.png")));
    return 0;
}
