#pragma once

#include <cstddef>

namespace vt {

// A seam for tests of what goes wrong: the Nth image read, write (of the image or its journal),
// or flush (of the image, the journal, or a file or folder written safely) fails with EIO;
// a short read stops halfway; the process ends on the spot (_exit) at the Nth step of a save.
// Counts are 1-based and 0 means never. Programs leave it alone; it costs a counter per call.
struct IoFaults {
    std::size_t failRead = 0;
    std::size_t shortRead = 0;
    std::size_t failWrite = 0;
    std::size_t failFlush = 0;
    std::size_t dieAtStep = 0;
    // Calls so far.
    std::size_t reads = 0;
    std::size_t writes = 0;
    std::size_t flushes = 0;
    std::size_t steps = 0;
};

inline constexpr int kDiedAtStep = 86; // exit code of a process ended by dieAtStep

IoFaults& Io_Faults();

// Used by the I/O itself: counts the call and tells whether it is to fail.
bool Read_Fails();
bool Read_Is_Short();
bool Write_Fails();
bool Flush_Fails();
// Marks the end of one step of a save: each write and each flush.
void Save_Step();

} // namespace vt
