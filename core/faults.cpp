#include "faults.h"

#include <unistd.h>

namespace vt {

IoFaults& Io_Faults() {
    static IoFaults faults;
    return faults;
}

bool Read_Fails() {
    IoFaults& f = Io_Faults();
    return ++f.reads == f.failRead;
}

bool Read_Is_Short() {
    const IoFaults& f = Io_Faults();
    return f.reads == f.shortRead;
}

bool Write_Fails() {
    IoFaults& f = Io_Faults();
    return ++f.writes == f.failWrite;
}

void Save_Step() {
    IoFaults& f = Io_Faults();
    if (++f.steps == f.dieAtStep)
        ::_exit(kDiedAtStep);
}

bool Flush_Fails() {
    IoFaults& f = Io_Faults();
    return ++f.flushes == f.failFlush;
}

} // namespace vt
