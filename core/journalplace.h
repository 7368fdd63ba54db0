#pragma once
// Where the journal of an image lives, which journal files may be used, and opening them.
//
// One journal per file. For any name of the image the journal is looked for, in this order:
// IMAGE.journal beside the name with its symbolic links resolved; the identity journal (named
// after the file's device and inode) in the state folder; the path journal (named after the
// image's canonical path) in the state folder. A new journal goes beside the image, except for a
// file with more than one hard link (identity journal, so that every name finds it) and for an
// image whose folder cannot be written (path journal). A journal made beside one name before a
// second link existed is found through that name only.
//
// The state folder is velmora-tinto/ in $XDG_STATE_HOME (when absolute) or in $HOME/.local/state;
// it is made 0700 and used only when it belongs to the user (its parents are not checked). With
// neither variable set there is none, and a save that would need it says so.
//
// A journal is opened without following a link and without waiting, and used only when it is a
// regular file owned by the user, the image's owner or root, that nobody who cannot write the
// image can write: group write only for the image's group when that group may write the image.

#include "image.h"
#include "status.h"

#include <string>
#include <vector>

namespace vt::journal {

// IMAGE.journal beside the image's name with its links resolved.
std::string Beside(const std::string& imagePath);
// The path journal in the state folder; "" when there is no state folder.
std::string In_State_Folder(const std::string& imagePath);
// The identity journal of the file at `imagePath` in the state folder; "" when there is no state
// folder or no such file.
std::string Of_Identity(const std::string& imagePath);

// A journal file opened for an image; fd is -1 when there is none and none was to be made.
struct Opened {
    int fd = -1;      // owned by the caller
    std::string path; // where it is, or would be ("" when it could be nowhere)
    bool writable = false;
};
// Opens (with `create`, makes) the journal of `image`, read-write when the image is writable. A
// journal that is there but must not be used is a failure that names it and the way out.
Result<Opened> Open_Journal_File(const Image& image, bool create);

// A journal made or rewritten for someone else's image is given to the image's owner (when
// running as root) and its group where the system allows; write bits that would let others in
// are taken off.
Status Give_Image_Owner(int fd, const Image& image);
// The same for a file that takes the place of the journal open at `journalFd`: the new file gets
// its owner, group and permission bits.
Status Keep_Owner(int fd, int journalFd);

// Every file that is, or may become, a journal of the image at `imagePath`, with the set-aside
// copies of each: no output of ours may replace one of them.
std::vector<std::string> Journal_Files(const std::string& imagePath);

// A failure of the journal at `path`, with the system's reason.
Status Journal_Failure(const std::string& path, int err);

// Sets the journal at `path` aside, not following a link: as PATH.old, or PATH.old.2, .old.3, …
// when those are taken. Gives the new name, "" when nothing was at `path`.
Result<std::string> Set_Aside(const std::string& path);

} // namespace vt::journal
