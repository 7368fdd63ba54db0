// Reading the journal's records, old and new, and appending one.

#include "journalfile.h"

#include "journalcodec.h"

#include <array>
#include <utility>

#include <unistd.h>

namespace vt::journal {

namespace {

// How a record failed to read steers what follows: a torn end is dropped, damage is told.
Status Cut_Short() {
    // The file holds fewer bytes than the head calls for, or the head's length was never filled
    // in.
    return Status::Fail("cut short", Failure::RecordCutShort);
}
Status Damaged() {
    // The bytes contradict the format or their checksum. From Read_Ending_At this means that no
    // usable tail ends there, and Last then walks the journal from its start.
    return Status::Fail("damaged", Failure::RecordDamaged);
}
Status Damaged_End() {
    // A tail with plausible lengths stands at the end, but the record before it does not hold up.
    // All and Last refuse the journal for this instead of cutting it.
    return Status::Fail("damaged end", Failure::RecordEndDamaged);
}

} // namespace

bool File::Has_Hole(std::uint64_t from, std::uint64_t to) const {
    // A record is written whole; a hole in one is damage (a sparse file made to cost time).
    const off_t hole = ::lseek(fd_.get(), off_t(from), SEEK_HOLE);
    // SEEK_HOLE counts the end of the file as a hole, so an unbroken stretch gives an offset at or
    // past `to`: from 100 to 200 in a file of 500 bytes without holes, the answer is 500, and 500
    // < 200 is false. A failed lseek gives -1 and counts as no hole.
    return hole >= 0 && std::uint64_t(hole) < to;
}

// Fields are taken through `in`, which is bounded to the payload, and each step runs only while
// `ok` holds. The saved bytes are not kept in memory: a range remembers the position of its data,
// two runs of the range's length.
Result<Record> File::Read_V1(std::uint64_t start, std::uint64_t length) {
    if (Has_Hole(start, start + kHeadV1 + length))
        return Damaged();
    Sequence in(*this, start + kHeadV1, start + kHeadV1 + length);
    Record r;
    r.legacy = true;
    r.start = start;
    r.end = start + kHeadV1 + length + kTailV1;
    std::uint64_t v = 0, whatLength = 0, count = 0;
    bool ok = in.U(8, r.entry.id);
    ok = ok && in.U(8, v);
    r.entry.time = std::int64_t(v);
    ok = ok && in.U(1, v);
    r.entry.list = int(v);
    ok = ok && in.U(4, v);
    // The four bytes are a signed number: 0xFFFFFFFF must come out as -1, hence the way through 32
    // bits.
    r.entry.team = int(std::int32_t(std::uint32_t(v)));
    ok = ok && in.U(2, whatLength);
    if (ok) {
        r.entry.what.resize(std::size_t(whatLength));
        ok = in.Take(reinterpret_cast<std::uint8_t*>(r.entry.what.data()), r.entry.what.size());
    }
    // A range takes at least 12 bytes, 8 of offset and 4 of length, so a payload of 120 bytes has
    // room for no more than 10. A larger count is refused before the loop starts.
    ok = ok && in.U(4, count) && count <= length / 12;
    for (std::uint64_t i = 0; ok && i < count; ++i) {
        Range range;
        ok = in.U(8, range.offset) && in.U(4, range.length);
        range.dataAt = in.position();
        ok = ok && in.Skip(2 * range.length);
        // Sorted and apart, as the new format's: stretches that overlap are damage.
        ok = ok &&
             (r.ranges.empty() || range.offset >= r.ranges.back().offset + r.ranges.back().length);
        r.ranges.push_back(range);
    }
    // A failed read is told as what it is, before the checks below can call it damage.
    if (!in.failure())
        return in.failure();
    std::array<std::uint8_t, kTailV1> tail{};
    if (Status read = Read_At(r.end - kTailV1, tail.data(), tail.size()); !read)
        return read;
    // The payload must be used up to its last byte and agree with the checksum in the tail. A
    // count that is one too small leaves the position short of the end and is refused here.
    if (!ok || in.position() != start + kHeadV1 + length || Load_Le(tail.data(), 4) != in.edc())
        return Damaged();
    return r;
}

// Works from the far end: the tail gives the length of the index, and the index describes the
// data. The data themselves are not read; their checksum is kept in the record for Check_Data.
Result<Record> File::Read_V2(std::uint64_t start, std::uint64_t bodyLength) {
    Record r;
    r.start = start;
    r.end = start + kHeadV2 + bodyLength + kTailV2;
    std::array<std::uint8_t, kTailV2> tail{};
    if (Status read = Read_At(r.end - kTailV2, tail.data(), tail.size()); !read)
        return read;
    r.dataLength = Load_Le(tail.data(), 8);
    const std::uint64_t indexLength = Load_Le(tail.data() + 8, 8);
    r.dataCrc = std::uint32_t(Load_Le(tail.data() + 16, 4));
    // These bounds come before the index is allocated. dataLength is known to fit in bodyLength
    // when the difference is taken, so it cannot wrap, and the index must fill the rest exactly: a
    // body of 252 with 200 bytes of data needs an index of 52.
    if (Load_Le(tail.data() + 28, 4) != kTailMagicV2 || indexLength > kMaxIndex ||
        indexLength < kIndexFixed || r.dataLength > bodyLength ||
        bodyLength - r.dataLength != indexLength)
        return Damaged();
    r.dataBegin = start + kHeadV2;
    Bytes index(static_cast<std::size_t>(indexLength));
    if (Status read = Read_At(r.dataBegin + r.dataLength, index.data(), index.size()); !read)
        return read;
    // Sums the index, then the tail's first 20 bytes (both lengths and the data checksum), in the
    // same order as Finish. The two must change together.
    std::uint32_t crc = Crc_Update(0, index.data(), index.size());
    crc = Crc_Update(crc, tail.data(), 20);
    if (crc != Load_Le(tail.data() + 20, 4))
        return Damaged();
    const std::uint8_t* p = index.data();
    r.entry.id = Load_Le(p, 8);
    r.entry.time = std::int64_t(Load_Le(p + 8, 8));
    r.entry.list = int(p[16]);
    r.entry.team = int(std::int32_t(std::uint32_t(Load_Le(p + 17, 4))));
    const std::size_t whatLength = std::size_t(Load_Le(p + 21, 2));
    // Has to come before the count is read, since the count lies behind the text; once this holds,
    // its 8 bytes are inside the index.
    if (kIndexFixed + whatLength > index.size())
        return Damaged();
    r.entry.what.assign(reinterpret_cast<const char*>(p + 23), whatLength);
    const std::uint64_t count = Load_Le(p + 23 + whatLength, 8);
    // The division alone would let a remainder through: with 40 bytes left, 40 / 16 is 2 and a
    // count of 2 would match, though 8 bytes belong to no range. The match also bounds the reserve
    // below.
    if (count != (index.size() - kIndexFixed - whatLength) / 16 ||
        (index.size() - kIndexFixed - whatLength) % 16 != 0)
        return Damaged();
    r.ranges.reserve(std::size_t(count));
    const std::uint8_t* at = p + kIndexFixed + whatLength;
    std::uint64_t data = 0;
    for (std::uint64_t i = 0; i < count; ++i, at += 16) {
        // Comparing the length with half of what is left keeps 2 * length from wrapping. With a
        // dataLength of 20 and 12 bytes already given out, a range may have at most 4 bytes, 4 old
        // and 4 new.
        Range range{Load_Le(at, 8), Load_Le(at + 8, 8), 0};
        // Sorted, not overlapping, not empty, and their data exactly the data's length.
        if (range.length == 0 || range.offset + range.length < range.offset ||
            (!r.ranges.empty() && range.offset < r.ranges.back().offset + r.ranges.back().length) ||
            range.length > (r.dataLength - data) / 2)
            return Damaged();
        range.dataAt = r.dataBegin + data;
        data += 2 * range.length;
        r.ranges.push_back(range);
    }
    if (data != r.dataLength)
        return Damaged();
    return r;
}

// A record ending at `end`: nullopt at the first record's start; RecordDamaged when the bytes
// before `end` are no record's tail, with `cutShort` when the tail may still be to come.
Result<std::optional<Record>> File::Read_Ending_At(std::uint64_t end, bool& cutShort) {
    cutShort = false;
    const std::uint64_t first = kHeaderBytes + baseLength_;
    if (end == first)
        return std::optional<Record>();
    // Below this not even the smallest old record fits; past it, the subtraction for the old
    // format cannot wrap.
    if (end < first + kHeadV1 + kTailV1)
        return Damaged();
    std::array<std::uint8_t, 4> magic{};
    if (Status read = Read_At(end - 4, magic.data(), 4); !read)
        return read;
    const std::uint32_t tailMagic = std::uint32_t(Load_Le(magic.data(), 4));
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    if (tailMagic == kTailMagicV2 && end >= first + kHeadV2 + kTailV2) {
        std::array<std::uint8_t, 16> lengths{};
        if (Status read = Read_At(end - kTailV2, lengths.data(), 16); !read)
            return read;
        const std::uint64_t data = Load_Le(lengths.data(), 8);
        const std::uint64_t index = Load_Le(lengths.data() + 8, 8);
        const std::uint64_t room = end - first - kHeadV2 - kTailV2;
        // Tested in two steps because data + index could overflow. With room for 100 bytes and 60
        // of data, an index above 40 is refused.
        if (data > room || index > room - data)
            return Damaged();
        length = data + index;
        start = end - kTailV2 - length - kHeadV2;
    } else if (tailMagic == kTailMagicV1) {
        std::array<std::uint8_t, 4> lengthBytes{};
        if (Status read = Read_At(end - 8, lengthBytes.data(), 4); !read)
            return read;
        length = Load_Le(lengthBytes.data(), 4);
        if (length > end - first - kHeadV1 - kTailV1)
            return Damaged();
        start = end - kTailV1 - length - kHeadV1;
    } else {
        return Damaged();
    }
    // The tail only says where to look: At reads the record again from its head and makes the full
    // checks, so walking backwards accepts nothing that walking forwards would refuse.
    auto record = At(start);
    if (!record) {
        // A tail stands here, so its record is complete; only one whose length was never
        // written (all ones) was cut short.
        if (record.status().kind == Failure::RecordCutShort && tailMagic == kTailMagicV2) {
            std::array<std::uint8_t, 8> length{};
            if (Status read = Read_At(start + 8, length.data(), 8); !read)
                return read;
            // Finish writes the tail before the head's length, so a stop between the two leaves
            // exactly this. Passing the kind on lets Last and All treat the record as torn rather
            // than damaged.
            if (Load_Le(length.data(), 8) == kUnknownLength)
                return record.status();
        }
        return record.status().kind == Failure::RecordCutShort ||
                       record.status().kind == Failure::RecordDamaged
                   ? Damaged_End()
                   : record.status();
    }
    // The head gives the length too. If it leads to an end at 850 while the tail stands at 900,
    // the two disagree and neither can be followed.
    if (record->end != end)
        return Damaged_End();
    return std::optional<Record>(std::move(record).value());
}

// Too little room in the file means cut short; a wrong magic, checksum or state means damaged.
// Callers depend on the difference, because a torn end may be dropped.
Result<Record> File::At(std::uint64_t start) {
    std::array<std::uint8_t, kHeadV2> head{};
    if (start > size_ || size_ - start < kHeadV1)
        return Cut_Short();
    // Near the end of the file fewer than kHeadV2 bytes may be left, which can still be an old
    // head. The new format asks for its full head below.
    const std::size_t headBytes = std::size_t(std::min<std::uint64_t>(kHeadV2, size_ - start));
    if (Status read = Read_At(start, head.data(), headBytes); !read)
        return read;
    const std::uint32_t magic = std::uint32_t(Load_Le(head.data(), 4));
    Result<Record> record = Damaged();
    State state{};
    if (magic == kHeadMagicV1) {
        const std::uint64_t length = Load_Le(head.data() + 4, 4);
        if (length > kMaxPayloadV1)
            return Damaged();
        if (length + kHeadV1 + kTailV1 > size_ - start)
            return Cut_Short();
        state = State(head[kStateOffsetV1]);
        record = Read_V1(start, length);
    } else if (magic == kHeadMagicV2) {
        if (headBytes < kHeadV2)
            return Cut_Short();
        const std::uint64_t length = Load_Le(head.data() + 8, 8);
        // Compared by subtraction, since adding head and tail to a huge length from the file could
        // wrap and pass.
        if (length == kUnknownLength || length > size_ - start - kHeadV2 ||
            kTailV2 > size_ - start - kHeadV2 - length)
            return Cut_Short();
        state = State(head[kStateOffset]);
        record = Read_V2(start, length);
    }
    if (!record)
        return record.status();
    // The new format's checksums cover data, index and tail but not the head, where the state
    // lies, so its range is checked here.
    if (state < State::Pending || state > State::Redoing)
        return Damaged();
    Record r = std::move(record).value();
    r.state = state;
    return r;
}

// Each record's end is the next one's start. Besides the list this leaves tornFrom_ at the start
// of a torn last record, or empty, and Drop_Torn works from that.
Result<std::vector<Record>> File::All() {
    tornFrom_.reset();
    std::vector<Record> records;
    std::uint64_t at = kHeaderBytes + baseLength_;
    while (at < size_) {
        auto record = At(at);
        if (!record) {
            if (record.status().kind == Failure::RecordCutShort) {
                // Only the last record can be cut short: not when a record's tail ends the file.
                bool cut = false;
                auto last = Read_Ending_At(size_, cut);
                // A damaged length in the middle may point past the end of the file, and At then
                // says cut short although later records are whole. Taken as torn, it would let
                // Drop_Torn cut those away as well.
                if ((last && last->has_value()) ||
                    (!last && last.status().kind == Failure::RecordEndDamaged))
                    return Unusable("è danneggiato");
                tornFrom_ = at;
                break;
            }
            if (record.status().kind == Failure::RecordDamaged)
                return Unusable("è danneggiato");
            return record.status();
        }
        records.push_back(std::move(record).value());
        at = records.back().end;
    }
    return records;
}

// Tries the end of the file first and walks the whole journal only when no usable record ends
// there. With a record torn at 700 in a file of 900 bytes, the walk sets tornFrom_ to 700 and the
// record ending at 700 is given.
Result<std::optional<Record>> File::Last() {
    tornFrom_.reset();
    bool cutShort = false;
    auto last = Read_Ending_At(size_, cutShort);
    if (!last && last.status().kind == Failure::RecordEndDamaged)
        return Unusable("è danneggiato");
    if (last || (last.status().kind != Failure::RecordDamaged &&
                 last.status().kind != Failure::RecordCutShort))
        return last;
    // Not a record's end: a torn last record, or damage; the walk from the start tells which.
    auto all = All();
    if (!all)
        return all.status();
    if (all->empty())
        return std::optional<Record>();
    return std::optional<Record>(all->back());
}

// The wanted record ends where `next` starts. As a record follows it, it cannot be a torn end, so
// even one that is cut short counts as damage.
Result<std::optional<Record>> File::Before(const Record& next) {
    bool cutShort = false;
    auto before = Read_Ending_At(next.start, cutShort);
    if (!before && (before.status().kind == Failure::RecordDamaged ||
                    before.status().kind == Failure::RecordCutShort ||
                    before.status().kind == Failure::RecordEndDamaged))
        return Unusable("è danneggiato");
    return before;
}

// Does something only after Last or All has found a torn record. On a journal that is not writable
// it succeeds and leaves the bytes in place.
Status File::Drop_Torn() {
    if (!tornFrom_ || !writable_)
        return Status::Ok();
    const std::uint64_t at = *tornFrom_;
    tornFrom_.reset();
    return Truncate(at);
}

Status File::Check_Data(const Record& record) {
    // Read_V1 has already compared the old record with its checksum and sets no dataCrc, so
    // nothing is left to compare.
    if (record.legacy)
        return Status::Ok();
    if (Has_Hole(record.dataBegin, record.dataBegin + record.dataLength))
        return Unusable("è danneggiato (salvataggio " + Entry_Text(record.entry) + ")");
    AlignedBuffer buffer(std::size_t(std::min<std::uint64_t>(kPiece, record.dataLength)));
    std::uint32_t crc = 0;
    for (std::uint64_t at = 0; at < record.dataLength;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kPiece, record.dataLength - at));
        if (Status read = Read_At(record.dataBegin + at, buffer.data(), n); !read)
            return read;
        crc = Crc_Update(crc, buffer.data(), n);
        at += n;
    }
    if (crc != record.dataCrc)
        return Unusable("è danneggiato (salvataggio " + Entry_Text(record.entry) + ")");
    return Status::Ok();
}

Appender::Appender(File& file, Record& record) : file_(file), record_(record) {}

// Writes the head with its length unset. Until Finish fills that in, At calls the record cut
// short, which is how an append that stopped midway is recognised.
Status Appender::Begin() {
    record_.start = file_.size_;
    record_.dataBegin = record_.start + kHeadV2;
    record_.legacy = false;
    Bytes head;
    Append_Le(head, kHeadMagicV2, 4);
    Append_Le(head, std::uint64_t(record_.state), 1);
    Append_Le(head, 0, 3);
    Append_Le(head, kUnknownLength, 8);
    if (Status written = Write_All_At(file_.fd_.get(), head, record_.start, file_.path_); !written)
        return written;
    begun_ = true;
    at_ = record_.dataBegin;
    file_.size_ = at_;
    return Status::Ok();
}

// Both spans must have the same length, and stretches must come in rising order without overlap,
// because Read_V2 refuses a record built otherwise. The head is written with the first stretch
// that is not empty.
Status Appender::Add(std::uint64_t offset, std::span<const std::uint8_t> oldBytes,
                     std::span<const std::uint8_t> newBytes) {
    if (oldBytes.empty())
        return Status::Ok();
    if (!begun_)
        if (Status begun = Begin(); !begun)
            return begun;
    for (const auto side : {oldBytes, newBytes}) {
        if (Status written =
                Write_All_At(file_.fd_.get(), side.data(), side.size(), at_, file_.path_);
            !written)
            return written;
        crc_ = Crc_Update(crc_, side.data(), side.size());
        at_ += side.size();
    }
    file_.size_ = at_;
    // at_ is now past both sides, so twice the length back is the first old byte: 50 bytes a side
    // written from 116 bring at_ to 216, and 216 - 100 is 116.
    record_.ranges.push_back({offset, oldBytes.size(), at_ - 2 * oldBytes.size()});
    return Status::Ok();
}

// Index and tail go out together, the head's length after them. That last write makes At accept
// the record, so it has to stay last. Without any Add before it, this still writes a record, one
// with no ranges.
Status Appender::Finish() {
    if (!begun_)
        if (Status begun = Begin(); !begun)
            return begun;
    record_.dataLength = at_ - record_.dataBegin;
    record_.dataCrc = crc_;
    Bytes index;
    Append_Le(index, record_.entry.id, 8);
    Append_Le(index, std::uint64_t(record_.entry.time), 8);
    Append_Le(index, std::uint64_t(record_.entry.list), 1);
    Append_Le(index, std::uint64_t(std::uint32_t(record_.entry.team)), 4);
    // The length field has two bytes, so at most 65535 bytes of the text are stored.
    const std::string what = record_.entry.what.substr(0, 0xFFFF);
    Append_Le(index, what.size(), 2);
    index.insert(index.end(), what.begin(), what.end());
    Append_Le(index, record_.ranges.size(), 8);
    for (const Range& range : record_.ranges) {
        Append_Le(index, range.offset, 8);
        Append_Le(index, range.length, 8);
    }
    Bytes tail;
    Append_Le(tail, record_.dataLength, 8);
    Append_Le(tail, index.size(), 8);
    Append_Le(tail, crc_, 4);
    std::uint32_t meta = Crc_Update(0, index.data(), index.size());
    // The tail is 20 bytes long at this point, 8 + 8 + 4, which is the part Read_V2 sums. Fields
    // appended later are outside the checksum.
    meta = Crc_Update(meta, tail.data(), tail.size());
    Append_Le(tail, meta, 4);
    Append_Le(tail, 0, 4);
    Append_Le(tail, kTailMagicV2, 4);
    index.insert(index.end(), tail.begin(), tail.end());
    if (Status written = Write_All_At(file_.fd_.get(), index, at_, file_.path_); !written)
        return written;
    record_.end = at_ + index.size();
    file_.size_ = record_.end;
    Bytes length;
    // Data plus index: 200 and 52 bytes give 252. The field lies 8 bytes into the head, behind the
    // magic, the state and three zero bytes.
    Append_Le(length, record_.end - record_.start - kHeadV2 - kTailV2, 8);
    return Write_All_At(file_.fd_.get(), length, record_.start + 8, file_.path_);
}

} // namespace vt::journal
