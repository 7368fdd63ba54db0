#include "outsidefiles.h"

#include "imagecheck.h"

#include <fileio.h>
#include <patchformat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vt::ui {

std::string Local_Path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Shown_Path(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString Lines(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines)
        if (!line.isEmpty())
            kept << line;
    return kept.join(QLatin1Char('\n'));
}

QString Nothing_Written_Line() {
    return QCoreApplication::translate("Velmora_Tinto", "Nulla è stato scritto nell'immagine CD.");
}

QString Recomputed_Line(const std::vector<std::uint64_t>& sectors) {
    return (sectors.size() == 1
                ? QCoreApplication::translate("Velmora_Tinto",
                                              "Byte di controllo ricalcolati nel settore %1.")
                : QCoreApplication::translate("Velmora_Tinto",
                                              "Byte di controllo ricalcolati nei settori %1."))
        .arg(Sector_List(sectors));
}

OutsideFile Read_Outside_File(const QString& path, std::size_t maxBytes, const QString& unreadable,
                              const QString& notThatKind) {
    const QFileInfo info(path);
    if (info.isFile() && std::uint64_t(info.size()) > maxBytes)
        return {{},
                Lines({notThatKind.arg(Shown_Path(path)),
                       QCoreApplication::translate("Velmora_Tinto",
                                                   "Il file è troppo grande: %1 byte, al "
                                                   "massimo %2.")
                           .arg(info.size())
                           .arg(qulonglong(maxBytes))})};
    auto read = Read_Small_File(Local_Path(path), maxBytes, "il file");
    if (!read)
        return {{},
                Lines({unreadable.arg(Shown_Path(path)), QString::fromStdString(read.error())})};
    return {std::move(read).value(), QString()};
}

QStringList Patch_Filters(bool opening) {
    QStringList filters, patterns;
    for (const PatchFormatInfo& format : Patch_Formats()) {
        QStringList own;
        for (std::string_view extension : format.extensions)
            own << QStringLiteral("*") +
                       QString::fromLatin1(extension.data(), qsizetype(extension.size()));
        patterns << own;
        filters << QCoreApplication::translate("Velmora_Tinto", "Patch %1 (%2)")
                       .arg(QString::fromUtf8(format.display.data(),
                                              qsizetype(format.display.size())),
                            own.join(QLatin1Char(' ')));
    }
    if (opening)
        filters.prepend(QCoreApplication::translate("Velmora_Tinto", "Tutte le patch (%1)")
                            .arg(patterns.join(QLatin1Char(' '))));
    return filters;
}

QStringList Image_Or_Patch_Filters(const QStringList& imageFilters) {
    // The patterns are in the last brackets: a format's name may have its own ("xdelta (VCDIFF)").
    static const QRegularExpression kPatterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const auto patterns = [](const QString& filter) {
        return kPatterns.match(filter).captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // The filter that takes all files goes last, after the patches.
    QStringList images, allFiles, every;
    for (const QString& filter : imageFilters)
        (patterns(filter).contains(QStringLiteral("*.*")) ? allFiles : images) << filter;
    const QStringList patches = Patch_Filters(false);
    for (const QString& filter : images + patches)
        every << patterns(filter);
    return QStringList{QCoreApplication::translate("Velmora_Tinto", "Immagini CD e patch (%1)")
                           .arg(every.join(QLatin1Char(' ')))} +
           images + patches + allFiles;
}

} // namespace vt::ui
