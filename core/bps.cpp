#include "bps.h"

#include "byteorder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include <zlib.h>

namespace vt {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'B', 'P', 'S', '1'};
constexpr std::size_t kFooter = 12;             // source, target and patch CRC32
constexpr std::size_t kChunk = 1 << 20;         // bytes of target held before comparing
constexpr std::size_t kMaxTargetRead = 1 << 20; // bytes of one TargetRead the writer makes
constexpr int kMaxIntBytes = 10;

enum Action : std::uint8_t { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };

std::string N(std::uint64_t n) {
    return std::to_string(n);
}

Status Malformed(const std::string& what) {
    return Status::Fail("Patch BPS non valida: " + what);
}

std::uint32_t Crc(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    return std::uint32_t(crc32_z(crc, bytes, count));
}

// The CRC32 of `count` bytes of `source` from `offset`.
Status Crc_Of(const ByteSource& source, std::uint64_t offset, std::uint64_t count,
              std::uint32_t& crc) {
    Bytes block(std::size_t(std::min<std::uint64_t>(kChunk, count)));
    crc = Crc(0, nullptr, 0);
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), count - done));
        if (Status read = source.read(offset + done, block.data(), n); !read)
            return read;
        crc = Crc(crc, block.data(), n);
        done += n;
    }
    return Status::Ok();
}

// beat's integers: seven bits a byte, the last byte flagged, and each further byte adding one
// more of its weight, so that every value has one spelling.
Status Get_Int(SourceCursor& in, std::uint64_t end, std::uint64_t& into) {
    std::uint64_t value = 0, shift = 1;
    for (int i = 0; i < kMaxIntBytes; ++i) {
        std::uint8_t b = 0;
        if (in.position() >= end)
            return Malformed("un numero finisce oltre le azioni");
        if (Status read = in.Byte(b); !read)
            return read;
        std::uint64_t part = 0;
        if (__builtin_mul_overflow(std::uint64_t(b & 0x7F), shift, &part) ||
            __builtin_add_overflow(value, part, &value))
            break;
        if (b & 0x80) {
            into = value;
            return Status::Ok();
        }
        if (__builtin_mul_overflow(shift, std::uint64_t(128), &shift) ||
            __builtin_add_overflow(value, shift, &value))
            break;
    }
    return Malformed("un numero è troppo grande");
}

void Put_Int(Bytes& out, std::uint64_t value) {
    for (;;) {
        const std::uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | low);
            return;
        }
        out.push_back(low);
        --value;
    }
}

// Decodes against the image into a sink; or, given `stated`, walks the same actions without an
// image and hands on what TargetRead gives, the copies and SourceRead skipped.
class Decoder {
  public:
    Decoder(const ByteSource& patch, const ByteSource& image, ChangeSink& sink)
        : patch_(patch), image_(image), sink_(&sink), in_(patch),
          chunk_(std::size_t(
              std::min<std::uint64_t>(kChunk, std::max<std::uint64_t>(image.size, 1)))) {}
    Decoder(const ByteSource& patch, const StatedOut& stated)
        : patch_(patch), image_(kNoImage), stated_(&stated), in_(patch),
          chunk_(std::size_t(std::min<std::uint64_t>(kChunk, patch.size))) {}

    PatchReport Run(const ReadPatchOptions& options) {
        PatchReport report;
        report.status = Decode(options, report);
        return report;
    }

  private:
    Status Decode(const ReadPatchOptions& options, PatchReport& report) {
        std::array<std::uint8_t, kMagic.size()> magic{};
        if (patch_.size < magic.size() || !patch_.read(0, magic.data(), magic.size()) ||
            !std::equal(kMagic.begin(), kMagic.end(), magic.begin()))
            return Status::Fail("Non è una patch BPS: il file non comincia con \"BPS1\"");
        if (patch_.size < magic.size() + 3 + kFooter)
            return Malformed("il file è più corto di intestazione e CRC32");
        std::array<std::uint8_t, kFooter> footer{};
        if (Status read = patch_.read(patch_.size - kFooter, footer.data(), kFooter); !read)
            return read;
        std::uint32_t own = 0;
        if (Status read = Crc_Of(patch_, 0, patch_.size - 4, own); !read)
            return read;
        if (own != Load_Le32(&footer[8]))
            return Malformed("la sua CRC32 non torna: è danneggiata o incompleta");
        const std::uint64_t end = patch_.size - kFooter; // where the actions stop

        std::uint64_t sourceSize = 0, targetSize = 0, metadata = 0;
        if (Status skip = in_.Skip(magic.size()); !skip)
            return skip;
        for (std::uint64_t* field : {&sourceSize, &targetSize, &metadata})
            if (Status got = Get_Int(in_, end, *field); !got)
                return got;
        if (metadata > end - in_.position())
            return Malformed("i metadati vanno oltre la fine delle azioni");
        if (Status skip = in_.Skip(metadata); !skip)
            return skip;
        size_ = targetSize;
        sourceSize_ = sourceSize;
        if (stated_)
            return Walk(end, report);
        if (sourceSize != image_.size || targetSize != image_.size)
            return Status::Fail("La patch BPS è per un'immagine di " + N(sourceSize) +
                                " byte che ne diventa di " + N(targetSize) + "; questa ne ha " +
                                N(image_.size) + " (le patch non cambiano la dimensione)");
        std::uint32_t sourceCrc = 0;
        if (Status read = Crc_Of(image_, 0, image_.size, sourceCrc); !read)
            return read;
        if (sourceCrc != Load_Le32(&footer[0]) && !options.force) {
            report.otherImage = true;
            return Status::Fail("La patch BPS non è per questa immagine: la CRC32 dell'immagine "
                                "non è quella che la patch si aspetta");
        }
        targetCrc_ = Crc(0, nullptr, 0);
        if (Status walked = Walk(end, report); !walked)
            return walked;
        if (Status flushed = Flush(report); !flushed)
            return flushed;
        if (targetCrc_ != Load_Le32(&footer[4]))
            return Status::Fail("La patch BPS dà un risultato la cui CRC32 non è quella attesa: "
                                "non è per questa immagine o è danneggiata");
        return Status::Ok();
    }

    // Every action, then whether they make the whole target.
    Status Walk(std::uint64_t end, PatchReport& report) {
        while (in_.position() < end)
            if (Status done = Next_Action(end, report); !done)
                return done;
        if (written_ + held_ != size_)
            return Malformed("le azioni danno " + N(written_ + held_) + " byte invece di " +
                             N(size_));
        return Status::Ok();
    }

    Status Next_Action(std::uint64_t end, PatchReport& report) {
        const std::uint64_t at = in_.position();
        std::uint64_t word = 0;
        if (Status got = Get_Int(in_, end, word); !got)
            return got;
        const Action action = Action(word & 3);
        const std::uint64_t length = (word >> 2) + 1;
        const std::uint64_t out = written_ + held_;
        if (length > size_ - out)
            return Malformed("l'azione al byte " + N(at) + " va oltre la fine del risultato");
        if (action == kSourceRead) {
            if (out > sourceSize_ || length > sourceSize_ - out)
                return Malformed("l'azione al byte " + N(at) +
                                 " legge oltre la fine dell'originale");
            if (stated_)
                return Skip(length);
            return Produce(length, report, [&](std::uint8_t* into, std::size_t n, std::uint64_t o) {
                return image_.read(o, into, n);
            });
        }
        if (action == kTargetRead) {
            if (length > end - in_.position())
                return Malformed("l'azione al byte " + N(at) + " va oltre la fine della patch");
            if (stated_)
                return State(length);
            return Produce(length, report, [&](std::uint8_t* into, std::size_t n, std::uint64_t) {
                return in_.Read(into, n);
            });
        }
        std::uint64_t word2 = 0;
        if (Status got = Get_Int(in_, end, word2); !got)
            return got;
        const std::uint64_t step = word2 >> 1;
        std::uint64_t& cursor = action == kSourceCopy ? sourceAt_ : targetAt_;
        if (word2 & 1) {
            if (step > cursor)
                return Malformed("l'azione al byte " + N(at) + " copia da prima dell'inizio");
            cursor -= step;
        } else {
            if (step > size_ - cursor)
                return Malformed("l'azione al byte " + N(at) + " copia da oltre la fine");
            cursor += step;
        }
        if (action == kSourceCopy) {
            if (length > sourceSize_ - cursor)
                return Malformed("l'azione al byte " + N(at) + " copia da oltre la fine");
            if (stated_) {
                cursor += length;
                return Skip(length);
            }
            return Produce(length, report, [&](std::uint8_t* into, std::size_t n, std::uint64_t) {
                const Status read = image_.read(cursor, into, n);
                cursor += n;
                return read;
            });
        }
        if (cursor >= out)
            return Malformed("l'azione al byte " + N(at) + " copia un byte non ancora scritto");
        if (stated_) {
            cursor += length;
            return Skip(length);
        }
        // TargetCopy reads what it writes when it overlaps: byte by byte from the held chunk.
        return Produce(length, report, [&](std::uint8_t* into, std::size_t n, std::uint64_t) {
            std::size_t done = 0;
            while (done < n) {
                if (cursor < written_) {
                    const std::size_t m =
                        std::size_t(std::min<std::uint64_t>(n - done, written_ - cursor));
                    if (Status read = sink_->Read_Target(cursor, into + done, m); !read)
                        return read;
                    done += m;
                    cursor += m;
                } else {
                    const std::uint8_t* from = chunk_.data() + (cursor - written_);
                    for (; done < n; ++done, ++cursor)
                        into[done] = *from++;
                }
            }
            return Status::Ok();
        });
    }

    // Without an image: `length` target bytes that come from elsewhere.
    Status Skip(std::uint64_t length) {
        written_ += length;
        return Status::Ok();
    }

    // Without an image: the next `length` bytes of the patch are target bytes, handed on a
    // piece at a time.
    Status State(std::uint64_t length) {
        while (length > 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(length, chunk_.size()));
            if (Status read = in_.Read(chunk_.data(), n); !read)
                return read;
            if (Status given = (*stated_)(written_, {chunk_.data(), n}); !given)
                return given;
            written_ += n;
            length -= n;
        }
        return Status::Ok();
    }

    // Adds `length` target bytes, made by `fill(into, count, offset)` a piece at a time.
    template <typename Fill> Status Produce(std::uint64_t length, PatchReport& report, Fill fill) {
        while (length > 0) {
            if (held_ == chunk_.size())
                if (Status flushed = Flush(report); !flushed)
                    return flushed;
            const std::size_t n =
                std::size_t(std::min<std::uint64_t>(length, chunk_.size() - held_));
            if (Status made = fill(chunk_.data() + held_, n, written_ + held_); !made)
                return made;
            held_ += n;
            length -= n;
        }
        return Status::Ok();
    }

    // Compares the held chunk with the image and hands on its differences.
    Status Flush(PatchReport& report) {
        if (held_ == 0)
            return Status::Ok();
        targetCrc_ = Crc(targetCrc_, chunk_.data(), held_);
        image_bytes_.resize(held_);
        if (Status read = image_.read(written_, image_bytes_.data(), held_); !read)
            return read;
        for (std::size_t i = Next_Difference(image_bytes_.data(), chunk_.data(), 0, held_);
             i < held_; i = Next_Difference(image_bytes_.data(), chunk_.data(), i, held_)) {
            std::size_t stop = i + 1;
            while (stop < held_ && image_bytes_[stop] != chunk_[stop])
                ++stop;
            if (Status given = sink_->Change(written_ + i, {chunk_.data() + i, stop - i}); !given)
                return given;
            report.changed += stop - i;
            i = stop;
        }
        written_ += held_;
        held_ = 0;
        return Status::Ok();
    }

    static inline const ByteSource kNoImage{};
    const ByteSource& patch_;
    const ByteSource& image_;
    ChangeSink* sink_ = nullptr;
    const StatedOut* stated_ = nullptr; // walking without an image
    SourceCursor in_;
    Bytes chunk_;               // target bytes from written_ on
    Bytes image_bytes_;         // the image under the chunk
    std::size_t held_ = 0;      // bytes of chunk_ made
    std::uint64_t written_ = 0; // target bytes handed on
    std::uint64_t size_ = 0, sourceSize_ = 0;
    std::uint64_t sourceAt_ = 0, targetAt_ = 0; // the two copy cursors
    std::uint32_t targetCrc_ = 0;
};

// Collects the writer's output and its CRC32.
struct Output {
    const PatchOut& out;
    Bytes pending;
    std::uint32_t crc = Crc(0, nullptr, 0);

    Status Flush() {
        crc = Crc(crc, pending.data(), pending.size());
        const Status put = out(pending);
        pending.clear();
        return put;
    }
};

} // namespace

bool Is_Bps(std::span<const std::uint8_t> head) {
    return head.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), head.begin());
}

PatchReport Read_Bps(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                     const ReadPatchOptions& options) {
    return Decoder(patch, image, sink).Run(options);
}

PatchReport Walk_Bps_Stated(const ByteSource& patch, const StatedOut& out) {
    return Decoder(patch, out).Run({});
}

Status Write_Bps(const ByteSource& original, const ByteSource& modified, const PatchOut& out) {
    if (original.size != modified.size)
        return Status::Fail("Le due immagini hanno dimensioni diverse (" + N(original.size) +
                            " e " + N(modified.size) + " byte)");
    Output o{out, {}};
    o.pending.assign(kMagic.begin(), kMagic.end());
    Put_Int(o.pending, original.size);
    Put_Int(o.pending, modified.size);
    Put_Int(o.pending, 0); // no metadata
    std::uint32_t sourceCrc = Crc(0, nullptr, 0), targetCrc = sourceCrc;

    std::uint64_t same = 0; // equal bytes not yet written as a SourceRead
    Bytes differ;           // different bytes not yet written as a TargetRead
    const auto put_same = [&] {
        if (same > 0)
            Put_Int(o.pending, (same - 1) << 2 | kSourceRead);
        same = 0;
    };
    const auto put_differ = [&] {
        if (!differ.empty()) {
            Put_Int(o.pending, (differ.size() - 1) << 2 | kTargetRead);
            o.pending.insert(o.pending.end(), differ.begin(), differ.end());
        }
        differ.clear();
    };
    Bytes was(std::size_t(std::min<std::uint64_t>(kChunk, original.size))), now(was.size());
    for (std::uint64_t start = 0; start < original.size; start += was.size()) {
        const std::size_t n =
            std::size_t(std::min<std::uint64_t>(was.size(), original.size - start));
        if (Status read = original.read(start, was.data(), n); !read)
            return read;
        if (Status read = modified.read(start, now.data(), n); !read)
            return read;
        sourceCrc = Crc(sourceCrc, was.data(), n);
        targetCrc = Crc(targetCrc, now.data(), n);
        for (std::size_t i = 0; i < n;) {
            const std::size_t stop = Next_Difference(was.data(), now.data(), i, n);
            if (stop > i) {
                put_differ();
                same += stop - i;
                i = stop;
                continue;
            }
            put_same();
            for (; i < n && was[i] != now[i] && differ.size() < kMaxTargetRead; ++i)
                differ.push_back(now[i]);
            if (differ.size() == kMaxTargetRead)
                put_differ();
        }
        if (o.pending.size() >= kChunk)
            if (Status put = o.Flush(); !put)
                return put;
    }
    put_same();
    put_differ();
    for (const std::uint32_t crc : {sourceCrc, targetCrc})
        Append_Le(o.pending, crc, 4);
    const std::uint32_t own = Crc(o.crc, o.pending.data(), o.pending.size());
    Append_Le(o.pending, own, 4);
    const Status put = out(o.pending);
    return put;
}

} // namespace vt
