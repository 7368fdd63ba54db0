/*
 * Supplies the parts of VCDIFF coding that know nothing of windows: the 256-entry instruction
 * table, the integer encoder and the LZMA section decoder. The table is built on first use and
 * handed out as one constant object. The decoder keeps a liblzma stream per section kind, so
 * sections of a kind must go to the same object in file order: each picks up where the last one
 * ended.
 */
#include "vcdiffcodec.h"

namespace vt::vcdiff {

namespace {

// Memory one LZMA stream may use: xdelta3 asks for far less; a dictionary of gigabytes, which no
// xdelta3 writes, would let a small patch fill them.
constexpr std::uint64_t kLzmaMemory = std::uint64_t(96) << 20;

// An entry's position is its opcode, so the order of these loops is the format itself. Single
// instructions fill 0 to 162, ADD then COPY pairs 163 to 246, COPY then ADD pairs 247 to 255. COPY
// mode 0 of size 4 lands on 20, the writer's size + 16.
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

} // namespace

std::string N(std::uint64_t n) {
    return std::to_string(n);
}

void Put_Int(Bytes& out, std::uint64_t value) {
    std::array<std::uint8_t, kMaxIntBytes> digits{};
    std::size_t n = 0;
    // Runs at least once, so 0 still gives a byte. 300 becomes the digits 44 and 2, written back
    // to front as 0x82 0x2C.
    do {
        digits[n++] = std::uint8_t(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    while (n > 1)
        out.push_back(digits[--n] | 0x80);
    out.push_back(digits[0]);
}

const CodeTable& Code_Table() {
    static const CodeTable table = Default_Code_Table();
    return table;
}

LzmaSections::~LzmaSections() {
    for (std::size_t k = 0; k < streams_.size(); ++k)
        if (started_[k])
            lzma_end(&streams_[k]);
}

Status LzmaSections::Decode(std::size_t kind, std::span<const std::uint8_t> in, Bytes& out) {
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
            return Status::Fail("chiede a LZMA più di " + N(kLzmaMemory >> 20) + " MiB di memoria");
        if (ret != LZMA_OK && ret != LZMA_NO_CHECK && ret != LZMA_STREAM_END &&
            ret != LZMA_BUF_ERROR)
            return Status::Fail("i dati LZMA sono danneggiati (errore liblzma " +
                                N(std::uint64_t(ret)) + ")");
        // LZMA_BUF_ERROR is let through above, so a call that moves neither side has to end the
        // loop or it would spin; the checks below then say which side fell short.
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

} // namespace vt::vcdiff
