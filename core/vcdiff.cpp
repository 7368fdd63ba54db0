#include "vcdiff.h"

#include "byteorder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <lzma.h>
#include <zlib.h>

namespace vt {

namespace {

constexpr std::array<std::uint8_t, 3> kMagic = {0xD6, 0xC3, 0xC4};
constexpr std::uint8_t kVersion = 0x00;

// Header indicator bits.
constexpr std::uint8_t kHdrSecondary = 0x01;
constexpr std::uint8_t kHdrCodeTable = 0x02;
constexpr std::uint8_t kHdrAppHeader = 0x04; // xdelta3
// Window indicator bits.
constexpr std::uint8_t kWinSource = 0x01;
constexpr std::uint8_t kWinTarget = 0x02;
constexpr std::uint8_t kWinAdler = 0x04; // xdelta3
// Delta indicator bits, one per section: data, instructions, addresses.
constexpr std::array<std::uint8_t, 3> kSectionComp = {0x01, 0x02, 0x04};
constexpr std::array<const char*, 3> kSectionName = {"dei dati", "delle istruzioni",
                                                     "degli indirizzi"};
// Secondary compressors xdelta3 names in the header.
constexpr std::uint8_t kDjw = 1;
constexpr std::uint8_t kLzma = 2;
constexpr std::uint8_t kFgk = 16;

constexpr std::uint64_t kMaxDelta = kVcdiffMaxWindow + (1 << 20);    // bytes of one encoding
constexpr std::uint64_t kMaxSections = kVcdiffMaxWindow + (1 << 20); // decompressed, per window
constexpr std::uint64_t kSectionSlack = 1 << 12; // bytes a small window's sections may add
// Memory one LZMA stream may use: xdelta3 asks for far less; a dictionary of gigabytes, which no
// xdelta3 writes, would let a small patch fill them.
constexpr std::uint64_t kLzmaMemory = std::uint64_t(96) << 20;
constexpr std::size_t kAppHeaderShown = 200;   // characters
constexpr std::size_t kCompareBytes = 1 << 20; // bytes of image read at a time
constexpr std::size_t kSourceCache = 1 << 16;  // bytes of a segment kept between copies
constexpr int kMaxIntBytes = 10;               // of a 64-bit integer

constexpr std::size_t kNear = 4;       // near cache slots
constexpr std::size_t kSame = 3 * 256; // same cache slots
constexpr std::uint8_t kModeSelf = 0;
constexpr std::uint8_t kModeHere = 1;
constexpr std::uint8_t kModeFirstSame = 2 + kNear;

enum Kind : std::uint8_t { kNoop = 0, kAdd = 1, kRun = 2, kCopy = 3 };

struct Half {
    Kind kind = kNoop;
    std::uint8_t size = 0; // 0: the size follows in the instructions
    std::uint8_t mode = 0;
};
struct Code {
    Half first, second;
};
using CodeTable = std::array<Code, 256>;

// The default code table, built as the RFC lays it out.
CodeTable Default_Code_Table() {
    CodeTable table{};
    std::size_t i = 0;
    table[i++] = {{kRun, 0, 0}, {}};
    table[i++] = {{kAdd, 0, 0}, {}};
    for (std::uint8_t size = 1; size <= 17; ++size)
        table[i++] = {{kAdd, size, 0}, {}};
    for (std::uint8_t mode = 0; mode <= 8; ++mode) {
        table[i++] = {{kCopy, 0, mode}, {}};
        for (std::uint8_t size = 4; size <= 18; ++size)
            table[i++] = {{kCopy, size, mode}, {}};
    }
    for (std::uint8_t mode = 0; mode <= 5; ++mode)
        for (std::uint8_t add = 1; add <= 4; ++add)
            for (std::uint8_t copy = 4; copy <= 6; ++copy)
                table[i++] = {{kAdd, add, 0}, {kCopy, copy, mode}};
    for (std::uint8_t mode = 6; mode <= 8; ++mode)
        for (std::uint8_t add = 1; add <= 4; ++add)
            table[i++] = {{kAdd, add, 0}, {kCopy, 4, mode}};
    for (std::uint8_t mode = 0; mode <= 8; ++mode)
        table[i++] = {{kCopy, 4, mode}, {kAdd, 1, 0}};
    return table;
}

const CodeTable& Code_Table() {
    static const CodeTable table = Default_Code_Table();
    return table;
}

std::string N(std::uint64_t n) {
    return std::to_string(n);
}

Status Malformed(const std::string& what) {
    return Status::Fail("Patch xdelta non valida: " + what);
}

// Reads the integers and bytes of one section or encoding held in memory.
struct SpanReader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;

    std::size_t left() const { return bytes.size() - at; }
    bool Byte(std::uint8_t& into) {
        if (at >= bytes.size())
            return false;
        into = bytes[at++];
        return true;
    }
    bool Int(std::uint64_t& into) {
        std::uint64_t value = 0;
        for (int i = 0; i < kMaxIntBytes; ++i) {
            std::uint8_t b = 0;
            if (!Byte(b) || value > (std::numeric_limits<std::uint64_t>::max() >> 7))
                return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) {
                into = value;
                return true;
            }
        }
        return false;
    }
    bool Take(std::size_t count, std::span<const std::uint8_t>& into) {
        if (count > left())
            return false;
        into = bytes.subspan(at, count);
        at += count;
        return true;
    }
};

Status Cursor_Int(SourceCursor& in, std::uint64_t& into, const std::string& what) {
    std::uint64_t value = 0;
    for (int i = 0; i < kMaxIntBytes; ++i) {
        std::uint8_t b = 0;
        if (Status read = in.Byte(b); !read)
            return in.left() == 0 ? Malformed(what + " è troncato") : read;
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 7))
            return Malformed(what + " è troppo grande");
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) {
            into = value;
            return Status::Ok();
        }
    }
    return Malformed(what + " è troppo grande");
}

// The three continuing .xz streams of xdelta3's LZMA secondary compression, one per section kind;
// each compressed section is the next sync-flushed piece of its kind's stream.
class LzmaSections {
  public:
    LzmaSections() = default;
    LzmaSections(const LzmaSections&) = delete;
    LzmaSections& operator=(const LzmaSections&) = delete;
    ~LzmaSections() {
        for (std::size_t k = 0; k < streams_.size(); ++k)
            if (started_[k])
                lzma_end(&streams_[k]);
    }

    Status Decode(std::size_t kind, std::span<const std::uint8_t> in, Bytes& out) {
        lzma_stream& s = streams_[kind];
        if (!started_[kind]) {
            s = LZMA_STREAM_INIT;
            if (lzma_stream_decoder(&s, kLzmaMemory, LZMA_TELL_NO_CHECK) != LZMA_OK)
                return Status::Fail("Impossibile avviare il decompressore LZMA");
            started_[kind] = true;
        }
        s.next_in = in.data();
        s.avail_in = in.size();
        s.next_out = out.data();
        s.avail_out = out.size();
        while (s.avail_in > 0 || s.avail_out > 0) {
            const std::size_t inBefore = s.avail_in;
            const std::size_t outBefore = s.avail_out;
            const lzma_ret ret = lzma_code(&s, LZMA_RUN);
            if (ret == LZMA_MEMLIMIT_ERROR)
                return Status::Fail("chiede a LZMA più di " + N(kLzmaMemory >> 20) +
                                    " MiB di memoria");
            if (ret != LZMA_OK && ret != LZMA_NO_CHECK && ret != LZMA_STREAM_END &&
                ret != LZMA_BUF_ERROR)
                return Status::Fail("i dati LZMA sono danneggiati (errore liblzma " +
                                    N(std::uint64_t(ret)) + ")");
            if (s.avail_in == inBefore && s.avail_out == outBefore)
                break;
        }
        if (s.avail_out > 0)
            return Status::Fail("dà " + N(out.size() - s.avail_out) + " byte invece di " +
                                N(out.size()));
        if (s.avail_in > 0)
            return Status::Fail("lascia " + N(s.avail_in) + " byte compressi inutilizzati");
        return Status::Ok();
    }

  private:
    std::array<lzma_stream, 3> streams_{};
    std::array<bool, 3> started_{};
};

// A source segment read through a callback, with a little cache for the many short copies.
class SegmentReader {
  public:
    SegmentReader(const ReadAt& read, std::uint64_t base) : read_(read), base_(base) {}
    Status Get(std::uint64_t at, std::uint8_t* into, std::size_t count) {
        if (count == 0)
            return Status::Ok();
        if (count >= kSourceCache)
            return read_(base_ + at, into, count);
        if (!(held_ > 0 && at >= start_ && at + count <= start_ + held_)) {
            cache_.resize(kSourceCache);
            held_ = 0;
            start_ = at;
            const std::size_t want =
                std::size_t(std::min<std::uint64_t>(kSourceCache, limit_ - at));
            if (Status read = read_(base_ + at, cache_.data(), want); !read)
                return read;
            held_ = want;
        }
        std::memcpy(into, cache_.data() + (at - start_), count);
        return Status::Ok();
    }
    void Limit(std::uint64_t length) { limit_ = length; }

  private:
    const ReadAt& read_;
    std::uint64_t base_;
    std::uint64_t limit_ = 0;
    Bytes cache_;
    std::uint64_t start_ = 0;
    std::size_t held_ = 0;
};

// Adler-32 of a window, its quarters summed at once on large windows.
std::uint32_t Adler_Of(const Bytes& bytes) {
    constexpr std::size_t kParts = 4;
    constexpr std::size_t kWorthThreads = 1 << 20; // bytes
    const std::uint32_t start = std::uint32_t(adler32_z(0, nullptr, 0));
    if (bytes.size() < kWorthThreads)
        return std::uint32_t(adler32_z(start, bytes.data(), bytes.size()));
    const std::size_t part = bytes.size() / kParts;
    std::array<std::uint32_t, kParts> sums{};
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < kParts; ++k)
        workers.emplace_back([&, k] {
            const std::size_t n = k + 1 < kParts ? part : bytes.size() - k * part;
            sums[k] = std::uint32_t(adler32_z(start, bytes.data() + k * part, n));
        });
    for (std::thread& t : workers)
        t.join();
    std::uint32_t sum = sums[0];
    for (std::size_t k = 1; k < kParts; ++k) {
        const std::size_t n = k + 1 < kParts ? part : bytes.size() - k * part;
        sum = std::uint32_t(adler32_combine(sum, sums[k], z_off_t(n)));
    }
    return sum;
}

struct AddressCache {
    std::array<std::uint64_t, kNear> near{};
    std::size_t next = 0;
    std::array<std::uint64_t, kSame> same{};

    void Update(std::uint64_t address) {
        near[next] = address;
        next = (next + 1) % kNear;
        same[address % kSame] = address;
    }
};

struct Window {
    std::uint64_t number = 0;
    std::uint8_t indicator = 0;
    std::uint64_t segmentLength = 0;
    std::uint64_t segmentPosition = 0;
    std::uint64_t targetLength = 0;
    std::uint8_t delta = 0;
    std::array<std::span<const std::uint8_t>, 3> sections; // data, instructions, addresses
    bool hasAdler = false;
    std::uint32_t adler = 0;
};

class Decoder {
  public:
    Decoder(const ByteSource& patch, const ByteSource& image, ChangeSink& sink)
        : image_(image), sink_(sink), in_(patch) {}

    PatchReport Run() {
        PatchReport report;
        report.status = Header(report);
        while (report.status && in_.left() > 0)
            report.status = Next_Window(report);
        if (report.status && target_ != image_.size)
            report.status =
                Status::Fail("La patch xdelta dà un file di " + N(target_) +
                             " byte, l'immagine ne ha " + N(image_.size) +
                             ": non è per questa immagine (le patch non cambiano la dimensione)");
        return report;
    }

  private:
    Status Header(PatchReport& report) {
        std::array<std::uint8_t, 5> head{};
        if (in_.left() < head.size())
            return Status::Fail(
                "Non è una patch xdelta: il file è più corto della sua intestazione");
        if (Status read = in_.Read(head.data(), head.size()); !read)
            return read;
        if (!std::equal(kMagic.begin(), kMagic.end(), head.begin()))
            return Status::Fail("Non è una patch xdelta: il file non comincia con D6 C3 C4");
        if (head[3] != kVersion)
            return Status::Fail("Versione VCDIFF non gestita: " + N(head[3]) +
                                " (si legge la versione 0 di RFC 3284)");
        const std::uint8_t indicator = head[4];
        if (indicator & ~(kHdrSecondary | kHdrCodeTable | kHdrAppHeader))
            return Malformed("l'indicatore dell'intestazione ha bit sconosciuti (" + N(indicator) +
                             ")");
        if (indicator & kHdrSecondary) {
            hasSecondary_ = true;
            if (Status read = in_.Byte(secondary_); !read)
                return in_.left() == 0 ? Malformed("l'intestazione è troncata") : read;
        }
        if (indicator & kHdrCodeTable)
            return Status::Fail(
                "La patch xdelta usa una tabella di codici propria (VCD_CODETABLE), "
                "che non è gestita (neppure xdelta3 la legge): rifarla con xdelta3");
        if (indicator & kHdrAppHeader) {
            std::uint64_t length = 0;
            if (Status got = Cursor_Int(in_, length, "la lunghezza dell'intestazione applicativa");
                !got)
                return got;
            if (length > in_.left())
                return Malformed("l'intestazione applicativa va oltre la fine del file");
            const std::size_t shown = std::size_t(std::min<std::uint64_t>(length, kAppHeaderShown));
            Bytes text(shown);
            if (Status read = in_.Read(text.data(), shown); !read)
                return read;
            if (Status skip = in_.Skip(length - shown); !skip)
                return skip;
            report.names = Harmless_Text(text, kAppHeaderShown);
        }
        return Status::Ok();
    }

    Status Next_Window(PatchReport& report) {
        Window w;
        w.number = ++windows_;
        const std::string where = "finestra " + N(w.number);
        if (Status read = in_.Byte(w.indicator); !read)
            return read;
        if (w.indicator & ~(kWinSource | kWinTarget | kWinAdler))
            return Malformed("la " + where + " ha bit sconosciuti nel suo indicatore (" +
                             N(w.indicator) + ")");
        if ((w.indicator & kWinSource) && (w.indicator & kWinTarget))
            return Malformed("la " + where + " copia sia dall'originale sia dal risultato");
        if (w.indicator & (kWinSource | kWinTarget)) {
            if (Status got = Cursor_Int(in_, w.segmentLength, "il segmento della " + where); !got)
                return got;
            if (Status got = Cursor_Int(in_, w.segmentPosition, "il segmento della " + where); !got)
                return got;
            const std::uint64_t limit = (w.indicator & kWinSource) ? image_.size : target_;
            if (w.segmentPosition > limit || w.segmentLength > limit - w.segmentPosition)
                return Status::Fail(
                    "La patch xdelta copia nella " + where + " dai byte " +
                    N(w.segmentPosition + 1) + "–" + N(w.segmentPosition + w.segmentLength) + " " +
                    ((w.indicator & kWinSource) ? "dell'immagine, che ne ha " + N(image_.size)
                                                : "del risultato, che finora ne ha " + N(target_)) +
                    ": non è per questa immagine");
        }
        std::uint64_t length = 0;
        if (Status got = Cursor_Int(in_, length, "la lunghezza della " + where); !got)
            return got;
        if (length > in_.left())
            return Malformed("la " + where + " va oltre la fine del file");
        if (length > kMaxDelta)
            return Status::Fail("La patch xdelta ha una finestra di " + N(length) +
                                " byte, oltre il massimo di " + N(kMaxDelta) + " che si legge");
        encoding_.resize(std::size_t(length));
        if (Status read = in_.Read(encoding_.data(), encoding_.size()); !read)
            return read;
        if (Status parsed = Parse_Encoding(w, where); !parsed)
            return parsed;
        if (Status decoded = Decode(w, where); !decoded)
            return decoded;
        if (w.hasAdler) {
            if (Adler_Of(window_) != w.adler)
                return Status::Fail("La patch xdelta non è per questa immagine: la somma Adler-32 "
                                    "del risultato non torna nella " +
                                    where + " (o la patch è danneggiata)");
        } else {
            report.unchecked = true;
        }
        return Emit(report);
    }

    Status Parse_Encoding(Window& w, const std::string& where) {
        SpanReader r{encoding_};
        std::array<std::uint64_t, 3> lengths{};
        if (!r.Int(w.targetLength) || !r.Byte(w.delta) || !r.Int(lengths[0]) ||
            !r.Int(lengths[1]) || !r.Int(lengths[2]))
            return Malformed("l'intestazione della " + where + " è troncata");
        if (w.targetLength > kVcdiffMaxWindow)
            return Status::Fail("La patch xdelta ha una finestra di " + N(w.targetLength) +
                                " byte, oltre il massimo di " + N(kVcdiffMaxWindow) +
                                " che si legge");
        if (w.targetLength > image_.size - target_)
            return Status::Fail("La patch xdelta dà più byte dei " + N(image_.size) +
                                " dell'immagine: non è per questa immagine");
        if (w.delta & ~(kSectionComp[0] | kSectionComp[1] | kSectionComp[2]))
            return Malformed("l'indicatore della " + where + " ha bit sconosciuti (" + N(w.delta) +
                             ")");
        if (w.indicator & kWinAdler) {
            std::span<const std::uint8_t> sum;
            if (!r.Take(4, sum))
                return Malformed("la somma Adler-32 della " + where + " è troncata");
            w.hasAdler = true;
            w.adler = Load_Be32(sum.data());
        }
        for (std::size_t k = 0; k < 3; ++k)
            if (lengths[k] > r.left() || !r.Take(std::size_t(lengths[k]), w.sections[k]))
                return Malformed("le sezioni della " + where + " vanno oltre la sua lunghezza");
        if (r.left() != 0)
            return Malformed("la " + where + " ha " + N(r.left()) + " byte dopo le sue sezioni");
        return Secondary(w, where);
    }

    // Replaces each compressed section by its decompressed bytes.
    Status Secondary(Window& w, const std::string& where) {
        std::uint64_t total = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            if (!(w.delta & kSectionComp[k]))
                continue;
            const std::string section =
                std::string("la sezione ") + kSectionName[k] + " della " + where;
            if (!hasSecondary_)
                return Malformed(section + " è compressa, ma l'intestazione non dice con cosa");
            if (secondary_ == kDjw || secondary_ == kFgk)
                return Status::Fail(std::string("La patch xdelta usa la compressione secondaria ") +
                                    (secondary_ == kDjw ? "DJW" : "FGK") +
                                    ", che non è gestita: rifarla con xdelta3 -S lzma oppure "
                                    "-S none");
            if (secondary_ != kLzma)
                return Status::Fail("La patch xdelta usa un compressore secondario sconosciuto (" +
                                    N(secondary_) +
                                    "): rifarla con xdelta3 -S lzma oppure -S none");
            SpanReader r{w.sections[k]};
            std::uint64_t size = 0;
            if (!r.Int(size))
                return Malformed("nella " + section.substr(3) + " la dimensione è troncata");
            // No section holds much more than the window it makes: bounded by the window, and
            // all three together by kMaxSections.
            if (size > 4 * w.targetLength + kSectionSlack || size > kMaxSections - total)
                return Malformed(section + " dichiara " + N(size) +
                                 " byte, troppi per una "
                                 "finestra di " +
                                 N(w.targetLength));
            total += size;
            plain_[k].resize(std::size_t(size));
            if (Status got = lzma_.Decode(k, w.sections[k].subspan(r.at), plain_[k]); !got)
                return Malformed(section + " " + got.error);
            w.sections[k] = plain_[k];
        }
        return Status::Ok();
    }

    Status Decode(const Window& w, const std::string& where) {
        window_.resize(std::size_t(w.targetLength));
        const ReadAt targetRead = [this](std::uint64_t at, std::uint8_t* into, std::size_t n) {
            return sink_.Read_Target(at, into, n);
        };
        SegmentReader segment((w.indicator & kWinTarget) ? targetRead : image_.read,
                              w.segmentPosition);
        segment.Limit(w.segmentLength);
        SpanReader data{w.sections[0]}, inst{w.sections[1]}, addr{w.sections[2]};
        AddressCache cache;
        std::uint64_t pos = 0;
        const auto bad = [&](const std::string& what) {
            return Malformed("nella " + where + " " + what + " (byte " + N(pos) +
                             " della finestra)");
        };
        while (inst.left() > 0) {
            std::uint8_t opcode = 0;
            inst.Byte(opcode);
            const Code& code = Code_Table()[opcode];
            for (const Half& half : {code.first, code.second}) {
                if (half.kind == kNoop)
                    continue;
                std::uint64_t size = half.size;
                if (size == 0 && !inst.Int(size))
                    return bad("un'istruzione è troncata");
                if (size > w.targetLength - pos)
                    return bad("un'istruzione va oltre la fine della finestra");
                if (size == 0 && half.kind == kAdd)
                    continue;
                std::uint8_t* out = window_.data() + pos;
                if (half.kind == kAdd) {
                    std::span<const std::uint8_t> bytes;
                    if (!data.Take(std::size_t(size), bytes))
                        return bad("mancano i dati di un'aggiunta");
                    std::memcpy(out, bytes.data(), bytes.size());
                } else if (half.kind == kRun) {
                    std::uint8_t value = 0;
                    if (!data.Byte(value))
                        return bad("manca il byte di una ripetizione");
                    if (size > 0)
                        std::memset(out, value, std::size_t(size));
                } else {
                    const std::uint64_t here = w.segmentLength + pos;
                    std::uint64_t address = 0;
                    if (Status got = Address(addr, cache, half.mode, here, address); !got)
                        return bad(got.error);
                    std::uint64_t left = size;
                    if (address < w.segmentLength) {
                        const std::uint64_t n = std::min(left, w.segmentLength - address);
                        if (Status read = segment.Get(address, out, std::size_t(n)); !read)
                            return read;
                        out += n;
                        left -= n;
                        address += n;
                    }
                    // The rest comes from this window's own output, and may overlap it.
                    if (left > 0) {
                        const std::uint8_t* from = window_.data() + (address - w.segmentLength);
                        if (from + left <= out)
                            std::memcpy(out, from, std::size_t(left));
                        else
                            for (std::uint64_t i = 0; i < left; ++i)
                                out[i] = from[i];
                    }
                }
                pos += size;
            }
        }
        if (pos != w.targetLength)
            return Malformed("la " + where + " dà " + N(pos) + " byte invece dei " +
                             N(w.targetLength) + " che dichiara");
        if (data.left() != 0 || addr.left() != 0)
            return Malformed("la " + where + " ha dati o indirizzi che nessuna istruzione usa");
        return Status::Ok();
    }

    static Status Address(SpanReader& addr, AddressCache& cache, std::uint8_t mode,
                          std::uint64_t here, std::uint64_t& address) {
        std::uint64_t value = 0;
        if (mode >= kModeFirstSame) {
            std::uint8_t b = 0;
            if (!addr.Byte(b))
                return Status::Fail("manca un indirizzo");
            address = cache.same[(mode - kModeFirstSame) * 256 + b];
        } else {
            if (!addr.Int(value))
                return Status::Fail("manca un indirizzo");
            if (mode == kModeSelf)
                address = value;
            else if (mode == kModeHere)
                address = value <= here ? here - value : here; // here: refused below
            else
                address = cache.near[mode - 2] + value;
            if (mode != kModeSelf && mode != kModeHere && address < value)
                return Status::Fail("un indirizzo è fuori misura");
        }
        if (address >= here)
            return Status::Fail("una copia parte da un byte non ancora scritto");
        cache.Update(address);
        return Status::Ok();
    }

    // Hands the window's bytes that differ from the image to the sink.
    Status Emit(PatchReport& report) {
        compare_.resize(std::min<std::size_t>(kCompareBytes, window_.size()));
        for (std::size_t done = 0; done < window_.size();) {
            const std::size_t n = std::min(compare_.size(), window_.size() - done);
            if (Status read = image_.read(target_ + done, compare_.data(), n); !read)
                return read;
            const std::uint8_t* now = compare_.data();
            const std::uint8_t* want = window_.data() + done;
            for (std::size_t i = Next_Difference(now, want, 0, n); i < n;
                 i = Next_Difference(now, want, i, n)) {
                std::size_t end = i + 1;
                while (end < n && now[end] != want[end])
                    ++end;
                if (Status given = sink_.Change(target_ + done + i, {want + i, end - i}); !given)
                    return given;
                report.changed += end - i;
                i = end;
            }
            done += n;
        }
        target_ += window_.size();
        return Status::Ok();
    }

    const ByteSource& image_;
    ChangeSink& sink_;
    SourceCursor in_;
    bool hasSecondary_ = false;
    std::uint8_t secondary_ = 0;
    std::uint64_t windows_ = 0;
    std::uint64_t target_ = 0; // target bytes decoded by the windows so far
    Bytes encoding_, window_, compare_;
    std::array<Bytes, 3> plain_;
    LzmaSections lzma_;
};

void Put_Int(Bytes& out, std::uint64_t value) {
    std::array<std::uint8_t, kMaxIntBytes> digits{};
    std::size_t n = 0;
    do {
        digits[n++] = std::uint8_t(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    while (n > 1)
        out.push_back(digits[--n] | 0x80);
    out.push_back(digits[0]);
}

constexpr std::uint8_t kOpAddSized = 1;  // ADD, size follows
constexpr std::uint8_t kOpCopySelf = 19; // COPY mode 0, size follows
constexpr std::size_t kAddSizes = 17;    // ADD sizes 1..17 have their own opcode (1 + size)
constexpr std::size_t kCopyMin = 4;      // COPY sizes 4..18 in mode 0: opcode size + 16
constexpr std::size_t kCopyMax = 18;
constexpr std::size_t kWorthCopying = 16; // shorter unchanged gaps go in the ADD

constexpr std::size_t kWriteBlock = 1 << 17; // bytes of each image compared at a time
constexpr std::size_t kWriteThreads = 8;     // windows made at once (each holds at most ~17 MiB)

// One window's three sections as they are made.
struct WindowWriter {
    Bytes data, inst, addr;

    void Add(const std::uint8_t* bytes, std::size_t count) {
        if (count == 0)
            return;
        if (count <= kAddSizes) {
            inst.push_back(std::uint8_t(1 + count));
        } else {
            inst.push_back(kOpAddSized);
            Put_Int(inst, count);
        }
        data.insert(data.end(), bytes, bytes + count);
    }
    void Copy(std::uint64_t address, std::uint64_t count) {
        if (count >= kCopyMin && count <= kCopyMax) {
            inst.push_back(std::uint8_t(count + 16));
        } else {
            inst.push_back(kOpCopySelf);
            Put_Int(inst, count);
        }
        Put_Int(addr, address);
    }
};

} // namespace

bool Is_Vcdiff(std::span<const std::uint8_t> head) {
    return head.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), head.begin());
}

PatchReport Read_Vcdiff(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                        const ReadPatchOptions& /*options*/) {
    return Decoder(patch, image, sink).Run();
}

// One window of the patch: the bytes [start, start + n) of both images.
Status Encode_Window(const ByteSource& original, const ByteSource& modified, std::uint64_t start,
                     std::size_t n, Bytes& window) {
    Bytes was(std::min(kWriteBlock, n)), now(was.size()), encoding;
    WindowWriter w;
    std::uint32_t sum = std::uint32_t(adler32_z(0, nullptr, 0));
    // A changed stretch takes in unchanged gaps too short to be worth a COPY.
    bool inStretch = false;
    std::size_t stretchStart = 0, same = 0;
    Bytes stretch;
    std::size_t copied = 0; // bytes of the window before this are in the sections
    // Small blocks, read and compared while they are still in the processor's cache.
    for (std::size_t base = 0; base < n; base += was.size()) {
        const std::size_t m = std::min(was.size(), n - base);
        if (Status read = original.read(start + base, was.data(), m); !read)
            return read;
        if (Status read = modified.read(start + base, now.data(), m); !read)
            return read;
        sum = std::uint32_t(adler32_z(sum, now.data(), m));
        for (std::size_t i = 0; i < m;) {
            if (!inStretch) {
                i = Next_Difference(was.data(), now.data(), i, m);
                if (i == m)
                    break;
                inStretch = true;
                stretchStart = base + i;
                if (stretchStart > copied)
                    w.Copy(copied, stretchStart - copied);
            }
            for (; i < m; ++i) {
                stretch.push_back(now[i]);
                same = was[i] == now[i] ? same + 1 : 0;
                if (same == kWorthCopying) {
                    stretch.resize(stretch.size() - kWorthCopying);
                    w.Add(stretch.data(), stretch.size());
                    copied = stretchStart + stretch.size();
                    stretch.clear();
                    inStretch = false;
                    same = 0;
                    ++i;
                    break;
                }
            }
        }
    }
    if (inStretch) {
        w.Add(stretch.data(), stretch.size());
        copied = n;
    }
    if (n > copied)
        w.Copy(copied, n - copied);

    encoding.clear();
    Put_Int(encoding, n);
    encoding.push_back(0); // no section compressed
    Put_Int(encoding, w.data.size());
    Put_Int(encoding, w.inst.size());
    Put_Int(encoding, w.addr.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        encoding.push_back(std::uint8_t(sum >> shift));
    for (const Bytes* section : {&w.data, &w.inst, &w.addr})
        encoding.insert(encoding.end(), section->begin(), section->end());

    window.clear();
    window.push_back(kWinSource | kWinAdler);
    Put_Int(window, n);
    Put_Int(window, start);
    Put_Int(window, encoding.size());
    window.insert(window.end(), encoding.begin(), encoding.end());
    return Status::Ok();
}

Status Write_Vcdiff(const ByteSource& original, const ByteSource& modified, const PatchOut& out) {
    if (original.size != modified.size)
        return Status::Fail("Le due immagini hanno dimensioni diverse (" + N(original.size) +
                            " e " + N(modified.size) + " byte)");
    Bytes head = {kMagic[0], kMagic[1], kMagic[2], kVersion, 0};
    if (Status put = out(head); !put)
        return put;
    // A few windows at once, handed on in order.
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kWriteThreads);
    std::vector<Bytes> windows(threads);
    std::vector<Status> made(threads);
    for (std::uint64_t first = 0; first < original.size; first += threads * kVcdiffWriteWindow) {
        std::vector<std::thread> workers;
        std::size_t count = 0;
        for (; count < threads && first + count * kVcdiffWriteWindow < original.size; ++count) {
            const std::uint64_t start = first + count * kVcdiffWriteWindow;
            const std::size_t n =
                std::size_t(std::min<std::uint64_t>(kVcdiffWriteWindow, original.size - start));
            if (original.size - first <= kVcdiffWriteWindow) // one window: no thread needed
                made[count] = Encode_Window(original, modified, start, n, windows[count]);
            else
                workers.emplace_back([&, start, n, count] {
                    made[count] = Encode_Window(original, modified, start, n, windows[count]);
                });
        }
        for (std::thread& t : workers)
            t.join();
        for (std::size_t k = 0; k < count; ++k) {
            if (!made[k])
                return made[k];
            if (Status put = out(windows[k]); !put)
                return put;
        }
    }
    return Status::Ok();
}

} // namespace vt
