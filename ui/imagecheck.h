#pragma once

#include <cue.h>
#include <sector.h>

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

class QWidget;

namespace vt {
class Image;
}

namespace vt::ui {

class Dialogs;

// What a sector check found, as the window tells it: the count of each kind and the damaged
// sectors (the first ones by number when there are many).
QString Verify_Summary(const VerifyReport& report);

// Sector numbers for a message: the first ones, and how many more.
QString Sector_List(const std::vector<std::uint64_t>& sectors);

// "Verifica immagine": checks every sector of `image` on another thread under a progress dialog
// that can be cancelled, beside the hashes of the image and of its original (and of the tracks
// of `sheet`, when it was named by one) and their match in the DAT chosen last; tells what it
// found and, when sectors are damaged and the user asks for it, repairs them as one journaled
// save (so it can be undone). True when the image was written. Messages and the question go
// through `dialogs`. `beforeRepair` runs once the user has asked for the repair; false stops it
// there.
bool Check_Image(QWidget* parent, Image& image, Dialogs& dialogs, const CueSheet* sheet,
                 const std::function<bool()>& beforeRepair);

} // namespace vt::ui
