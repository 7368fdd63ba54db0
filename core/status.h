#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vt {

// Why an operation failed, where a caller acts on it.
enum class Failure {
    None,
    InUse,          // another process holds the file, or it is busy
    ReadOnlyMedium, // writing was asked of a file on a read-only file system
    PastEnd,        // a write would grow the image; `position` is the last byte it would reach
    // Reading the journal's records (never shown: the journal is then told unusable, or torn):
    RecordCutShort,   // the file ends inside the record: a torn last save
    RecordDamaged,    // the bytes are no record
    RecordEndDamaged, // a tail stands at the end, but no intact record ends there
    Other,            // anything else; the text says what
};

// Outcome of an operation that can fail; `error` is a sentence for the user (system text included).
struct [[nodiscard]] Status {
    bool ok = true;
    std::string error;
    Failure kind = Failure::None;
    std::int64_t position = 0; // 1-based; set for Failure::PastEnd

    static Status Ok() { return {}; }
    static Status Fail(std::string text, Failure kind = Failure::Other) {
        return {false, std::move(text), kind};
    }
    explicit operator bool() const { return ok; }
};

// The same failure, saying that nothing was written.
inline Status Nothing_Written(Status failure) {
    failure.error += ": nulla è stato scritto";
    return failure;
}

// A value, or the failure that kept it from being made.
template <typename T> class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    // `failure` must not be ok.
    Result(Status failure) : status_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return status_; }
    const std::string& error() const { return status_.error; }

    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T& operator*() const& { return *value_; }
    const T* operator->() const { return &*value_; }

  private:
    std::optional<T> value_;
    Status status_;
};

} // namespace vt
