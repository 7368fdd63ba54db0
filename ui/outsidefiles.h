#pragma once
// What the window's commands on outside files (patches, palettes) share.

#include <image.h>

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::ui {

// A path as the file system takes it, and as messages show it.
std::string Local_Path(const QString& path);
QString Shown_Path(const QString& path);

// Lines joined, the empty ones left out.
QString Lines(const QStringList& lines);

// The last line of a patch not applied: "Nulla è stato scritto nell'immagine CD."
QString Nothing_Written_Line();
// What a patch applied did to the check bytes of `sectors` (0-based, not empty): made anew.
QString Recomputed_Line(const std::vector<std::uint64_t>& sectors);

// A file from outside read whole, or why not: `unreadable` when it cannot be read, `notThatKind`
// when it is too large to be what it should be. Both texts take the shown path as %1.
struct OutsideFile {
    Bytes bytes;
    QString refusal; // empty when read
};
OutsideFile Read_Outside_File(const QString& path, std::size_t maxBytes, const QString& unreadable,
                              const QString& notThatKind);

// One file dialog filter a patch format, from the formats table; for opening, one with every
// format first.
QStringList Patch_Filters(bool opening);

// What a dialog that takes an image or a patch offers: first one filter with every image and
// patch pattern, then `imageFilters` (the image dialog's), the patch formats', and all files.
QStringList Image_Or_Patch_Filters(const QStringList& imageFilters);

} // namespace vt::ui
