#pragma once
// Where the journal of an image lives, and opening it there.

#include "image.h"
#include "status.h"

#include <string>
#include <vector>

namespace vt::journal {

// IMAGE.journal beside the image, and the journal under a name made from the image's canonical
// path in the state folder.
std::string Beside(const std::string& imagePath);
std::string In_State_Folder(const std::string& imagePath);

// A journal file opened for an image; fd is -1 when there is none and none was to be made.
struct Opened {
    int fd = -1;      // owned by the caller
    std::string path; // where it is, or would be
    bool writable = false;
};
// Opens (with `create`, makes) the journal of `image`, read-write when the image is writable.
Result<Opened> Open_Journal_File(const Image& image, bool create);

// Every file that is, or may become, a journal of the image at `imagePath` (and its set-aside
// copies): no output of ours may replace one of them.
std::vector<std::string> Journal_Files(const std::string& imagePath);

// A failure of the journal at `path`, with the system's reason.
Status Journal_Failure(const std::string& path, int err);

// Sets a journal that does not belong to the image aside (as PATH.old), for a new one.
Status Set_Aside(const std::string& path);

} // namespace vt::journal
