#include "outsidefiles.h"

#include "imagecheck.h"

#include <fileio.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace vt::ui
