#pragma once
// A second image that differs from the standard one in known fields, for "Confronta con…" and
// the patch preview.

#include "fixture.h"

#include <sector.h>

#include <array>

namespace fixture {

inline constexpr int kItaly = 10;      // 2D and 3D: its kits change
inline constexpr int kCzech = 11;      // its name alone changes
inline constexpr int kEuroAll = 54;    // 3D only: its classes change
inline constexpr int kIreland = 0;     // its HOME class changes
inline constexpr int kOtherByte = 100; // image position in no field

// Bytes written into an existing file at a 0-based offset.
inline void Poke_File(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The sector that holds Italy's kits, made a valid Mode 2 Form 1 sector in both images, so that
// an import must keep its check bytes right.
inline qint64 Italy_Sector() {
    return (Kit_Pos(kItaly, 1) - 1) / qint64(vt::kSectorSize);
}

inline void Make_Sector_Valid(const QString& path, qint64 sector) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(sector * qint64(vt::kSectorSize)))
        qFatal("cannot open %s", qPrintable(path));
    QByteArray bytes = file.read(qint64(vt::kSectorSize));
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    vt::SectorBytes raw(data, vt::kSectorSize);
    vt::Format_Mode2_Form1(raw, std::uint64_t(sector));
    vt::Recompute_Check_Bytes(raw);
    if (!file.seek(sector * qint64(vt::kSectorSize)) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Italy: kit 1 slot 3 and kit 2 slots 1 and 15; Ireland HOME Rosso (was Bianco); Euro AllStars
// HOME Verde and AWAY Giallo (were none); Czech's stored name; one byte in no field.
inline QString Make_Other_Image(const QString& path) {
    Image other(path);
    Fill_Standard(other);
    other.Poke(Kit_Pos(kItaly, 1) + 4, Hex("1F00"));
    other.Poke(Kit_Pos(kItaly, 2), Hex("E003"));
    other.Poke(Kit_Pos(kItaly, 2) + 28, Hex("007C"));
    other.Poke(Home_Pos(kIreland), Hex("1F00"));
    other.Poke(Home_Pos(kEuroAll), Hex("E003"));
    other.Poke(Away_Pos(kEuroAll), Hex("FF03"));
    other.Poke(kTeamRows[kCzech].offset, Full_Width("CESKA"));
    other.Poke(kOtherByte, Hex("5A"));
    return other.Path();
}

} // namespace fixture
