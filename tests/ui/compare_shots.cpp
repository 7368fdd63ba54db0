// vt_ui_compare_shots FOLDER [LANGUAGE]: PNGs of "Confronta con…" (with another image and with a
// patch) and of the patch preview, to look at them; run at a pixel ratio of 1, it runs itself
// again at 2 for the same pictures named @2x.

#include "compare_fixture.h"
#include "shots.h"

#include <language.h>
#include <patchpreview.h>

#include <changes.h>
#include <patchformat.h>
#include <patchmake.h>
#include <teamimport.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QProcess>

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
    const qreal ratio = h.window->devicePixelRatioF();
    const auto shot = [&](QWidget* widget, const QString& name) {
        widget->grab().save(folder->filePath(
            name + (ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio)) + ".png"));
    };
    const QString other = fixture::Make_Other_Image(h.dir.filePath(QStringLiteral("other.bin")));
    // A copy: the window holds its image for itself.
    const QString copy = h.dir.filePath(QStringLiteral("before.bin"));
    QFile::copy(h.imagePath, copy);
    const QString patch = h.dir.filePath(QStringLiteral("maglie-2026.bps"));
    if (!vt::Make_Format_Patch(QFile::encodeName(copy).toStdString(),
                               QFile::encodeName(other).toStdString(),
                               QFile::encodeName(patch).toStdString(), vt::Format_Named("bps"))
             .status)
        return 1;
    for (const auto& [source, name] : {std::pair{other, QStringLiteral("confronta")},
                                       std::pair{patch, QStringLiteral("confronta-patch")}}) {
        h.dialogs.answer(source);
        h.window->findChild<QAction*>(QStringLiteral("actConfronta"))->trigger();
        auto* compare = h.window->findChild<QWidget*>(QStringLiteral("frmConfronto"));
        if (!compare || !h.dialogs.messages.empty())
            return 1;
        compare->findChildren<QCheckBox*>(QStringLiteral("chkSquadra")).value(1)->setChecked(true);
        QApplication::processEvents();
        shot(compare, name);
    }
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
    shot(&preview, QStringLiteral("anteprima-patch"));
    if (ratio != 1 || qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return 0;
    QProcess twice;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    twice.setProcessEnvironment(environment);
    twice.setProcessChannelMode(QProcess::ForwardedChannels);
    twice.start(QCoreApplication::applicationFilePath(), QApplication::arguments().mid(1));
    return twice.waitForFinished(-1) && twice.exitCode() == 0 ? 0 : 1;
}
