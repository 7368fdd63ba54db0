// vt_ui_compare_shots FOLDER [LANGUAGE]: PNGs of "Confronta con…" and of the patch preview, to look
// at them.

#include "compare_fixture.h"
#include "shots.h"

#include <language.h>
#include <patchpreview.h>

#include <changes.h>
#include <teamimport.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>

int main(int argc, char* argv[]) {
    static fixture::Settings_Sandbox settings;
    QApplication app(argc, argv);
    const std::optional<QDir> folder =
        Shot_Folder(argc, argv, "vt_ui_compare_shots FOLDER [LANGUAGE]");
    if (!folder)
        return 2;
    const auto translators =
        vt::ui::Install_Translations(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    fixture::Harness h;
    if (!h.Start())
        return 1;
    const QString other = fixture::Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin")));
    h.dialogs.Answer(other);
    h.window->findChild<QAction*>(QStringLiteral("actConfronta"))->trigger();
    auto* compare = h.window->findChild<QWidget*>(QStringLiteral("frmConfronto"));
    if (!compare)
        return 1;
    compare->findChildren<QCheckBox*>(QStringLiteral("chkSquadra")).value(1)->setChecked(true);
    QApplication::processEvents();
    compare->grab().save(folder->filePath(QStringLiteral("confronta.png")));

    // A copy: the window holds its image for itself.
    const QString copy = h.dir.filePath(QStringLiteral("before.bin"));
    QFile::copy(h.imagePath, copy);
    vt::Image before, after;
    if (!before.Open_Image(QFile::encodeName(copy).toStdString(), vt::OpenMode::MustExist,
                           vt::Access::ReadOnly) ||
        !after.Open_Image(QFile::encodeName(other).toStdString(), vt::OpenMode::MustExist,
                          vt::Access::ReadOnly))
        return 1;
    auto report = vt::Diff_Images(before, after);
    if (!report)
        return 1;
    vt::ui::PatchPreviewRequest request{QStringLiteral("maglie-2026.ppf"),
                                        QStringLiteral("Descrizione: nuove maglie"),
                                        *report,
                                        vt::Image_Side(before),
                                        vt::PatchState::PartlyApplied,
                                        {QStringLiteral("Italy, 1^ Divisa, colore 3: a.ppf 1F00, "
                                                        "b.ppf E003")}};
    vt::ui::PatchPreview preview(request);
    preview.show();
    QApplication::processEvents();
    preview.grab().save(folder->filePath(QStringLiteral("anteprima-patch.png")));
    return 0;
}
