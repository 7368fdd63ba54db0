#pragma once
// Small patch files with known changes, for the tests and the screenshot programs.

#include <ppf.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace fixture {

inline QByteArray Encoded(const vt::Patch& patch) {
    const vt::Bytes bytes = vt::Encode_Ppf3(patch);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

inline QString Written_File(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A PPF 3.0 patch of one record at image position `position`; with `otherImage`, a block check
// that says another image (the test images hold zeros there).
inline QString Ppf_File(const QString& path, std::int32_t position, const QByteArray& bytes,
                        bool otherImage = false) {
    vt::Patch patch;
    if (otherImage)
        patch.blockCheck = vt::Bytes(vt::kPpfBlockCheckBytes, 0x77);
    patch.records.push_back({quint64(position - 1), vt::Bytes(bytes.begin(), bytes.end()), {}});
    return Written_File(path, Encoded(patch));
}

// An IPS patch of one record at image position `position`: offsets of three bytes and sizes of
// two, big-endian.
inline QString Ips_File(const QString& path, std::int32_t position, const QByteArray& bytes) {
    const auto offset = quint32(position - 1);
    const auto size = quint32(bytes.size());
    QByteArray ips("PATCH");
    for (const quint32 byte : {offset >> 16, offset >> 8, offset, size >> 8, size})
        ips += char(byte & 0xFF);
    return Written_File(path, ips + bytes + "EOF");
}

} // namespace fixture
