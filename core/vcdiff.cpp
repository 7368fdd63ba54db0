// The VCDIFF reader: the header, each window's sections and instructions, checked and decoded.
#include "vcdiff.h"

#include "byteorder.h"
#include "vcdiffcodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

namespace vt {

using namespace vcdiff;

namespace {

// Header indicator bits.
constexpr std::uint8_t kHdrSecondary = 0x01;
// A code table of the patch's own would change the meaning of each opcode, so Header refuses this
// bit instead of ignoring it.
constexpr std::uint8_t kHdrCodeTable = 0x02;
constexpr std::uint8_t kHdrAppHeader = 0x04; // xdelta3
// Delta indicator bits, one per section: data, instructions, addresses.
constexpr std::array<std::uint8_t, 3> kSectionComp = {0x01, 0x02, 0x04};
// The strings are joined into messages after "la sezione ", in the same order as kSectionComp and
// Window::sections: index k means the same section in all three.
constexpr std::array<const char*, 3> kSectionName = {"dei dati", "delle istruzioni",
                                                     "degli indirizzi"};
// Secondary compressors xdelta3 names in the header.
constexpr std::uint8_t kDjw = 1;
constexpr std::uint8_t kLzma = 2;
constexpr std::uint8_t kFgk = 16;

// Checked before encoding_ is resized, so a length read from the patch cannot ask for an arbitrary
// amount of memory.
constexpr std::uint64_t kMaxDelta = kVcdiffMaxWindow + (1 << 20);    // bytes of one encoding
constexpr std::uint64_t kMaxSections = kVcdiffMaxWindow + (1 << 20); // decompressed, per window
// Keeps the size test in Secondary from refusing small windows: for a window of 1000 bytes a
// section may unpack to 4 * 1000 + 4096 = 8096 bytes.
constexpr std::uint64_t kSectionSlack = 1 << 12; // bytes a small window's sections may add
constexpr std::size_t kAppHeaderShown = 200;     // characters
constexpr std::size_t kCompareBytes = 1 << 20;   // bytes of image read at a time
constexpr std::size_t kSourceCache = 1 << 16;    // bytes of a segment kept between copies

constexpr std::size_t kNear = 4;       // near cache slots
// A same-cache address is a mode and one byte: three modes, each choosing one block of 256 slots.
constexpr std::size_t kSame = 3 * 256; // same cache slots
constexpr std::uint8_t kModeSelf = 0;
constexpr std::uint8_t kModeHere = 1;
// With four near slots, modes 2 to 5 are the near ones and modes 6 to 8 the same ones.
constexpr std::uint8_t kModeFirstSame = 2 + kNear;

Status Malformed(const std::string& what) {
    return Status::Fail("Patch xdelta non valida: " + what);
}

// Reads the integers and bytes of one section or encoding held in memory.
struct SpanReader {
    // A view, not a copy: the buffer behind it must stay unchanged while the reader, or a span
    // given by Take, is in use.
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;

    // `at` never passes the size of `bytes`, since Byte and Take test before moving it; the
    // subtraction therefore cannot wrap.
    std::size_t left() const { return bytes.size() - at; }
    bool Byte(std::uint8_t& into) {
        if (at >= bytes.size())
            return false;
        into = bytes[at++];
        return true;
    }
    // Big-endian groups of seven bits, with the high bit set on all but the last byte: 0x81 0x00
    // gives 1, then 1 << 7 | 0 = 128. `into` is written only on success, but a failure leaves `at`
    // past the bytes already read.
    bool Int(std::uint64_t& into) {
        std::uint64_t value = 0;
        for (int i = 0; i < kMaxIntBytes; ++i) {
            std::uint8_t b = 0;
            // Tested before the shift: a value with any of its top seven bits set would lose them,
            // and a too large number would pass for a small one.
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

// The same integer format as SpanReader::Int, read from the patch file itself. Here a truncated
// file, a number that is too large and a failed read each get their own message, `what` naming the
// field.
Status Cursor_Int(SourceCursor& in, std::uint64_t& into, const std::string& what) {
    std::uint64_t value = 0;
    for (int i = 0; i < kMaxIntBytes; ++i) {
        std::uint8_t b = 0;
        // When bytes were still left, the read itself failed, and its own error is returned rather
        // than blaming the patch.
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

// A source segment read through a callback, with a little cache for the many short copies.
class SegmentReader {
  public:
    // `at` in Get counts from the start of the segment; `base` is where the segment begins in the
    // image or in the result, and is added at each read.
    SegmentReader(const ReadAt& read, std::uint64_t base) : read_(read), base_(base) {}
    // The caller must keep at + count within the limit. Decode does, by cutting a copy at the
    // segment's end; this also means that a refill holds all of a short request.
    Status Get(std::uint64_t at, std::uint8_t* into, std::size_t count) {
        if (count == 0)
            return Status::Ok();
        // A request as large as the cache goes straight to its destination and leaves the cached
        // bytes as they were.
        if (count >= kSourceCache)
            return read_(base_ + at, into, count);
        if (!(held_ > 0 && at >= start_ && at + count <= start_ + held_)) {
            cache_.resize(kSourceCache);
            // Emptied before the read, so that after a failed one the cache does not claim bytes
            // it never got.
            held_ = 0;
            start_ = at;
            // Reads ahead, but not past the segment: with a limit of 100000 and `at` 50000 it asks
            // for 50000 bytes, not 65536.
            const std::size_t want =
                std::size_t(std::min<std::uint64_t>(kSourceCache, limit_ - at));
            if (Status read = read_(base_ + at, cache_.data(), want); !read)
                return read;
            held_ = want;
        }
        std::memcpy(into, cache_.data() + (at - start_), count);
        return Status::Ok();
    }
    // Must be called before the first Get, since the read-ahead is computed from this length.
    void Limit(std::uint64_t length) { limit_ = length; }

  private:
    // Held by reference: the callback must outlive the reader.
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
    // With a null buffer zlib returns the sum's starting value, which each quarter needs for
    // adler32_combine to join them.
    const std::uint32_t start = std::uint32_t(adler32_z(0, nullptr, 0));
    if (bytes.size() < kWorthThreads)
        return std::uint32_t(adler32_z(start, bytes.data(), bytes.size()));
    // The last quarter takes the remainder: 1048579 bytes make three parts of 262144 and one of
    // 262147.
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
    // The parts are joined from left to right; each step needs the length of the part being
    // appended, so `n` must be computed just as in the threads.
    std::uint32_t sum = sums[0];
    for (std::size_t k = 1; k < kParts; ++k) {
        const std::size_t n = k + 1 < kParts ? part : bytes.size() - k * part;
        sum = std::uint32_t(adler32_combine(sum, sums[k], z_off_t(n)));
    }
    return sum;
}

// Recent COPY addresses, from which the patch can give a new one in fewer bytes. It has to change
// exactly as the encoder's did, or the later addresses of the window decode to other places.
struct AddressCache {
    std::array<std::uint64_t, kNear> near{};
    std::size_t next = 0;
    std::array<std::uint64_t, kSame> same{};

    void Update(std::uint64_t address) {
        near[next] = address;
        // The near slots are a ring: the fifth address replaces the first.
        next = (next + 1) % kNear;
        // Address 1000 goes to slot 1000 % 768 = 232, which the patch then names with mode 6 and
        // byte 232; address 700 goes to slot 700, named with mode 8 and byte 188.
        same[address % kSame] = address;
    }
};

// The fields of one window as they are parsed. The sections point into the decoder's encoding_ or,
// once decompressed, plain_, so they hold only until the next window reuses those buffers.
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

// Decodes against the image into a sink; or, given `stated`, walks the same instructions without
// an image and hands on what ADD and RUN give, COPY skipped.
class Decoder {
  public:
    // The patch, the image and the sink are kept by reference or pointer, so they must outlive the
    // decoder.
    Decoder(const ByteSource& patch, const ByteSource& image, ChangeSink& sink)
        : image_(image), sink_(&sink), in_(patch) {}
    Decoder(const ByteSource& patch, const StatedOut& stated)
        : image_(kNoImage), stated_(&stated), in_(patch) {}

    // Windows are taken in order until the patch ends or one fails. Those before a failure have
    // already given their changes to the sink, so the caller must look at the status before
    // relying on them.
    PatchReport Run() {
        PatchReport report;
        report.status = Header(report);
        while (report.status && in_.left() > 0)
            report.status = Next_Window(report);
        // Each window was only checked not to go past the image's end; a patch whose result is
        // shorter is found here.
        if (report.status && !stated_ && target_ != image_.size)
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
        // The compressor is only noted here. Secondary refuses an unsupported one when a section
        // is really compressed, so a patch that names it without using it can still be read.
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
            // The whole header must be passed over to reach the first window: of 500 bytes, 200
            // are read to be shown and 300 skipped.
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
        // Counted from 1; the number is used in messages.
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
            // Without the image only the result so far bounds a segment.
            const std::uint64_t limit = (w.indicator & kWinTarget) ? target_
                                        : stated_ ? std::numeric_limits<std::uint64_t>::max()
                                                  : image_.size;
            // Written without position + length, which could wrap around on numbers from the
            // patch. With a limit of 100, position 90 and length 20, the test is 20 > 100 - 90,
            // and the window is refused.
            if (w.segmentPosition > limit || w.segmentLength > limit - w.segmentPosition)
                return Status::Fail("La patch xdelta copia nella " + where + " dai byte " +
                                    Span_Text(w.segmentPosition, w.segmentLength) + " " +
                                    ((w.indicator & kWinSource)
                                         ? "dell'immagine, che ne ha " + N(image_.size)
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
        // The parsing must come first: it leaves in `w` the sections, already decompressed, that
        // Decode walks.
        if (Status parsed = Parse_Encoding(w, where); !parsed)
            return parsed;
        if (Status decoded = Decode(w, where); !decoded)
            return decoded;
        // Emit, which otherwise moves target_, is not reached in this mode, so it is moved here;
        // later stretches would else be given at wrong offsets.
        if (stated_) { // no checksum can be checked without the bytes copied
            target_ += window_.size();
            return Status::Ok();
        }
        // Tested before Emit, so that a window with a wrong sum gives nothing to the sink.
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
        // The order of these reads is the order of the fields in the encoding; the sum, if there
        // is one, and then the three sections follow them.
        if (!r.Int(w.targetLength) || !r.Byte(w.delta) || !r.Int(lengths[0]) ||
            !r.Int(lengths[1]) || !r.Int(lengths[2]))
            return Malformed("l'intestazione della " + where + " è troncata");
        if (w.targetLength > kVcdiffMaxWindow)
            return Status::Fail("La patch xdelta ha una finestra di " + N(w.targetLength) +
                                " byte, oltre il massimo di " + N(kVcdiffMaxWindow) +
                                " che si legge");
        // target_ never exceeds the image's size because this test holds for each window before
        // it, so the subtraction cannot wrap. Without an image, the test only keeps target_ itself
        // from overflowing.
        if (stated_ ? w.targetLength > std::numeric_limits<std::uint64_t>::max() - target_
                    : w.targetLength > image_.size - target_)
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
        // The length is compared as 64 bits before the cast to size_t, which could otherwise cut a
        // huge one down to a number that fits.
        for (std::size_t k = 0; k < 3; ++k)
            if (lengths[k] > r.left() || !r.Take(std::size_t(lengths[k]), w.sections[k]))
                return Malformed("le sezioni della " + where + " vanno oltre la sua lunghezza");
        // The sections must fill the encoding exactly; a remainder means that the lengths do not
        // describe it.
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
            // The section begins with its decompressed size; r.at then tells where the compressed
            // bytes start.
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
            // Never goes above kMaxSections, as each size was held to what remained; the next
            // subtraction relies on it.
            total += size;
            plain_[k].resize(std::size_t(size));
            if (Status got = lzma_.Decode(k, w.sections[k].subspan(r.at), plain_[k]); !got)
                return Malformed(section + " " + got.error);
            // From here on Decode need not know whether the section was compressed.
            w.sections[k] = plain_[k];
        }
        return Status::Ok();
    }

    // Rebuilds the window in window_ by running its instructions: ADD takes bytes from the data
    // section, RUN repeats one byte of it, and COPY takes bytes from the segment or from the
    // window so far. Nothing reaches the sink here.
    Status Decode(const Window& w, const std::string& where) {
        // The buffer is reused and may still hold an earlier window's bytes; the check of `pos`
        // after the loop ensures that each byte was written anew.
        window_.resize(std::size_t(w.targetLength));
        // Named, not passed as a temporary, because SegmentReader keeps a reference to it. It is
        // not called in the stated walk, where sink_ is null but COPY reads nothing.
        const ReadAt targetRead = [this](std::uint64_t at, std::uint8_t* into, std::size_t n) {
            return sink_->Read_Target(at, into, n);
        };
        SegmentReader segment((w.indicator & kWinTarget) ? targetRead : image_.read,
                              w.segmentPosition);
        segment.Limit(w.segmentLength);
        SpanReader data{w.sections[0]}, inst{w.sections[1]}, addr{w.sections[2]};
        // New for each window: addresses do not carry over from one to the next.
        AddressCache cache;
        std::uint64_t pos = 0;
        const auto bad = [&](const std::string& what) {
            return Malformed("nella " + where + " " + what + " (byte " + N(pos) +
                             " della finestra)");
        };
        while (inst.left() > 0) {
            std::uint8_t opcode = 0;
            // Cannot fail, as the loop has just seen a byte left.
            inst.Byte(opcode);
            const Code& code = Code_Table()[opcode];
            // One opcode can stand for two instructions, run one after the other; kNoop marks an
            // absent one.
            for (const Half& half : {code.first, code.second}) {
                if (half.kind == kNoop)
                    continue;
                // Zero in the table means that the size follows as an integer in the instruction
                // section; that integer may itself be zero.
                std::uint64_t size = half.size;
                if (size == 0 && !inst.Int(size))
                    return bad("un'istruzione è troncata");
                // `pos` never passes targetLength, so the subtraction cannot wrap, and the writes
                // below stay inside window_.
                if (size > w.targetLength - pos)
                    return bad("un'istruzione va oltre la fine della finestra");
                // Only ADD can be skipped when empty: an empty RUN still uses its data byte and an
                // empty COPY its address, and leaving those unread would shift what follows.
                if (size == 0 && half.kind == kAdd)
                    continue;
                std::uint8_t* out = window_.data() + pos;
                if (half.kind == kAdd) {
                    std::span<const std::uint8_t> bytes;
                    if (!data.Take(std::size_t(size), bytes))
                        return bad("mancano i dati di un'aggiunta");
                    std::memcpy(out, bytes.data(), bytes.size());
                    if (Status given = State(pos, size); !given)
                        return given;
                } else if (half.kind == kRun) {
                    std::uint8_t value = 0;
                    if (!data.Byte(value))
                        return bad("manca il byte di una ripetizione");
                    if (size > 0)
                        std::memset(out, value, std::size_t(size));
                    if (Status given = State(pos, size); !given)
                        return given;
                } else {
                    // Addresses run over the segment and then this window's output: with a segment
                    // of 100 bytes and 20 written, `here` is 120 and address 115 is byte 15 of the
                    // window.
                    const std::uint64_t here = w.segmentLength + pos;
                    std::uint64_t address = 0;
                    // Decoded in the stated walk too: the address section and the cache must
                    // advance although nothing is copied.
                    if (Status got = Address(addr, cache, half.mode, here, address); !got)
                        return bad(got.error);
                    if (stated_) { // copied from elsewhere: not stated
                        // The `continue` passes over the common advance at the end of the loop, so
                        // it is done here.
                        pos += size;
                        continue;
                    }
                    std::uint64_t left = size;
                    // A copy may start in the segment and run on into the window. With a segment
                    // of 100, address 90 and size 25, 10 bytes come from the segment, and the
                    // other 15 from the window's start.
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
                        // Here the address is at least segmentLength: it either began there or was
                        // moved exactly to it by the segment part above.
                        const std::uint8_t* from = window_.data() + (address - w.segmentLength);
                        // When source and destination overlap, the bytes must be copied one at a
                        // time in increasing order, as later ones read what this copy has just
                        // written: 5 bytes from offset 9 to offset 10 repeat byte 9 five times.
                        // Neither memcpy nor memmove gives that.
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
        // The last stretch must go out now, while window_ still holds its bytes and target_ is
        // still this window's start.
        return Hand_Stated();
    }

    // Without an image: `size` bytes of the window from `pos` were given outright; neighbours
    // are handed on as one stretch.
    Status State(std::uint64_t pos, std::uint64_t size) {
        if (!stated_ || size == 0)
            return Status::Ok();
        // A COPY in between moves `pos` past the end of the held stretch, so the next ADD or RUN
        // begins a new one.
        if (statedSize_ > 0 && pos == statedFrom_ + statedSize_) {
            statedSize_ += size;
            return Status::Ok();
        }
        if (Status given = Hand_Stated(); !given)
            return given;
        statedFrom_ = pos;
        statedSize_ = size;
        return Status::Ok();
    }
    Status Hand_Stated() {
        if (statedSize_ == 0)
            return Status::Ok();
        const std::size_t n = std::size_t(statedSize_);
        // Cleared before the call, so that the stretch is not handed on twice.
        statedSize_ = 0;
        return (*stated_)(target_ + statedFrom_, {window_.data() + statedFrom_, n});
    }

    static Status Address(SpanReader& addr, AddressCache& cache, std::uint8_t mode,
                          std::uint64_t here, std::uint64_t& address) {
        std::uint64_t value = 0;
        if (mode >= kModeFirstSame) {
            std::uint8_t b = 0;
            if (!addr.Byte(b))
                return Status::Fail("manca un indirizzo");
            // The slot is the mode's block plus the byte; for mode 8 and byte 255 it is 2 * 256 +
            // 255 = 767, the last one.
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
            // An unsigned sum that wrapped is smaller than either term, which shows an overflow in
            // the near modes. The same modes leave `value` at zero and pass.
            if (mode != kModeSelf && mode != kModeHere && address < value)
                return Status::Fail("un indirizzo è fuori misura");
        }
        // A copy may only start at a byte that already exists; Decode's pointer arithmetic on
        // window_ relies on this.
        if (address >= here)
            return Status::Fail("una copia parte da un byte non ancora scritto");
        // Done for all modes, including the addresses that came from the cache itself.
        cache.Update(address);
        return Status::Ok();
    }

    // Hands the window's bytes that differ from the image to the sink.
    Status Emit(PatchReport& report) {
        compare_.resize(std::min<std::size_t>(kCompareBytes, window_.size()));
        for (std::size_t done = 0; done < window_.size();) {
            // Works block by block, so a difference that crosses a block's edge reaches the sink
            // as two adjacent changes.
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
                // The span points into window_, which the next window overwrites: the sink can use
                // it only during the call.
                if (Status given = sink_->Change(target_ + done + i, {want + i, end - i}); !given)
                    return given;
                report.changed += end - i;
                i = end;
            }
            done += n;
        }
        // Moved only once the whole window is handed on, since the offsets above are counted from
        // its start.
        target_ += window_.size();
        return Status::Ok();
    }

    // Gives the image_ reference something lasting to bind to in the stated walk, which never
    // reads from it.
    static inline const ByteSource kNoImage{};
    const ByteSource& image_;
    ChangeSink* sink_ = nullptr;
    const StatedOut* stated_ = nullptr;             // walking without an image
    std::uint64_t statedFrom_ = 0, statedSize_ = 0; // the stretch not yet handed on, in the window
    SourceCursor in_;
    bool hasSecondary_ = false;
    std::uint8_t secondary_ = 0;
    std::uint64_t windows_ = 0;
    std::uint64_t target_ = 0; // target bytes decoded by the windows so far
    // Members rather than locals, so that their memory is reused from window to window.
    Bytes encoding_, window_, compare_;
    std::array<Bytes, 3> plain_;
    LzmaSections lzma_;
};

} // namespace

// Looks at the magic bytes alone, not the version: a patch of another version is still recognised,
// and Header then explains why it is refused. A head shorter than the magic gives false.
bool Is_Vcdiff(std::span<const std::uint8_t> head) {
    return head.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), head.begin());
}

PatchReport Read_Vcdiff(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                        const ReadPatchOptions& /*options*/) {
    return Decoder(patch, image, sink).Run();
}

// No image is given, so neither the result's size nor the checksums are verified: a good status
// says only that the patch is well formed.
PatchReport Walk_Vcdiff_Stated(const ByteSource& patch, const StatedOut& out) {
    return Decoder(patch, out).Run();
}

} // namespace vt
