// velmora-tinto [IMAGE]: the kit colour editor's window, on IMAGE or on the one the user picks.

#include "sheetcommand.h"

#include <language.h>
#include <mainwindow.h>
#include <settings.h>

#include <fileio.h>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kUsageError = 2;

// What the command line asks for. Options that need no window (help, version, a picture
// written to a file) are answered before any display is opened.
struct Request {
    bool help = false;
    bool version = false;
    QString language; // empty: the one set in the program's settings
    QString sheet;    // the picture of every team's kits to write, without a window
    QString image;
    QString error; // the first fault found, for the user
};

struct Parser {
    QCommandLineParser parser;
    // The options of the window; Qt's own (-platform, -style ...) are long options too.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QCoreApplication::translate("main", "mostra questo aiuto")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QCoreApplication::translate("main", "mostra la versione")};
    QCommandLineOption language{
        QStringLiteral("lang"),
        QCoreApplication::translate("main", "lingua della finestra: it (italiano, di norma) o en"),
        QStringLiteral("it|en")};
    QCommandLineOption sheet{
        QStringLiteral("sheet"),
        QCoreApplication::translate("main", "salva in USCITA.png le maglie di tutte le squadre "
                                            "dell'IMMAGINE, senza finestra"),
        QStringLiteral("USCITA.png")};

    Parser() {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QCoreApplication::translate(
            "main", "Modifica i colori delle maglie in un'immagine CD (*.bin CDRWIN, *.img "
                    "CloneCD)."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(language);
        parser.addOption(sheet);
        parser.addPositionalArgument(
            QCoreApplication::translate("main", "IMMAGINE"),
            QCoreApplication::translate("main", "l'immagine CD da aprire; senza, il programma la "
                                                "chiede"),
            QCoreApplication::translate("main", "[IMMAGINE]"));
    }

    Request read(const QStringList& arguments) {
        Request request;
        if (!parser.parse(arguments))
            request.error = QCoreApplication::translate("main", "opzione sconosciuta \"%1\"")
                                .arg(Dashed(parser.unknownOptionNames().value(0)));
        request.help = parser.isSet(help);
        request.version = parser.isSet(version);
        request.language = parser.value(language);
        request.sheet = parser.value(sheet);
        if (request.error.isEmpty() && !request.language.isEmpty() &&
            !vt::ui::Is_Language(request.language))
            request.error = QCoreApplication::translate("main", "lingua sconosciuta \"%1\"")
                                .arg(request.language);
        const QStringList images = parser.positionalArguments();
        if (request.error.isEmpty() && images.size() > 1)
            request.error =
                QCoreApplication::translate("main", "si apre una sola immagine per volta");
        request.image = images.value(0);
        return request;
    }

    static QString Dashed(const QString& name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
};

QStringList Arguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The help in the language asked for, with Qt's own headings; a core application needs no
// display.
int Print_Help(const QString& language) {
    int argc = 1;
    char name[] = "velmora-tinto";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto translators = vt::ui::Install_Translations(language);
    Parser parser;
    std::fputs(qPrintable(parser.parser.helpText()), stdout);
    return 0;
}

// 0, or kUsageError once the fault of `request` is told.
int Usage_Fault(const Request& request) {
    if (request.error.isEmpty())
        return 0;
    std::fprintf(stderr, "velmora-tinto: %s\n%s\n", qPrintable(request.error),
                 qPrintable(QCoreApplication::translate(
                     "main", "\"velmora-tinto --help\" elenca le opzioni.")));
    return kUsageError;
}

} // namespace

int main(int argc, char* argv[]) {
    vt::Keep_Standard_Streams_Open();
    // Qt's own options (-platform, -style ...) are known only once the application has taken
    // them out, so a fault here is told only after that.
    const Request early = Parser().read(Arguments(argc, argv));
    if (early.help)
        return Print_Help(early.language.isEmpty() ? vt::ui::Language_Setting() : early.language);
    if (early.version) {
        std::printf("velmora-tinto %s\n", VT_VERSION);
        return 0;
    }
    if (!early.sheet.isEmpty())
        return Sheet_Command(argc, argv, early.sheet, early.image, [] {
            return Usage_Fault(Parser().read(QCoreApplication::arguments()));
        });

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-tinto"));
    QApplication::setApplicationVersion(QStringLiteral(VT_VERSION));
    QApplication::setOrganizationName(QString::fromLatin1(vt::ui::kProgramName));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora_tinto.VelmoraTinto"));

    const Request request = Parser().read(QApplication::arguments());
    if (int rc = Usage_Fault(request))
        return rc;
    const QString language =
        request.language.isEmpty() ? vt::ui::Language_Setting() : request.language;
    const auto translators = vt::ui::Install_Translations(language);

    vt::ui::QtDialogs dialogs;
    vt::ui::MainWindow window(dialogs);
    if (!window.start(request.image))
        return dialogs.exitCode();
    window.show();
    return QApplication::exec();
}
