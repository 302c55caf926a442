// The host's files, as every part of korvel opens them. One rule for all:
// a file is looked at before it is opened (a regular file where a file is
// meant; a symbolic link only where one may stand), opened without waiting
// (a FIFO or a device would block the open for ever) and without following
// a link where none may stand, looked at again once open (it may have been
// swapped meanwhile), and read only as far as a bound that fits what it
// holds. A file that can make korvel act (its settings, a program it runs)
// is trusted only when it is the user's own.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

// Whether a symbolic link may stand where the file is named: FOLLOW takes
// the file it leads to, REFUSE opens no link at all (a file in a directory
// that every user may write, such as a lock file).
enum class LinkRule { FOLLOW, REFUSE };

// Why a file could not be opened or read.
struct HostFileTrouble {
    enum Kind {
        NONE,
        NOT_REGULAR,  // a directory, FIFO, socket or device stands there
        LINK,         // a symbolic link, where none may stand
        TOO_LARGE,    // larger than the bound
        SYSTEM,       // the system refused (errno in `error`)
    } kind = NONE;
    mode_t type = 0;   // NOT_REGULAR: the file type found (S_IFIFO, S_IFDIR, ...)
    int error = 0;     // SYSTEM: the errno
    size_t limit = 0;  // TOO_LARGE: the bound

    // One line without the file's name: "it is a FIFO, not a regular
    // file", "it is a symbolic link", "it is larger than 4 KiB", or the
    // system's words ("No such file or directory").
    std::string text() const;
};

// "a FIFO", "a directory", "a socket", "a character device", "a block
// device", "a symbolic link" or "a regular file", for a file type (S_IFMT bits).
std::string fileTypeName(mode_t mode);
// "4 KiB", "1 MiB", "300 bytes".
std::string sizeText(size_t bytes);

// Opens a regular file under the rule above; -1, with `trouble` said, when
// it is none or cannot be opened. `flags` are open(2)'s (O_RDONLY, or
// O_WRONLY | O_APPEND | O_CREAT, ...): O_NONBLOCK, O_NOCTTY and O_CLOEXEC are
// added (and O_NOFOLLOW under LinkRule::REFUSE), and O_NONBLOCK is taken
// off again once the descriptor is known to be a regular file. `opened`,
// when given, gets the open file's status.
int openHostFile(const std::string& path, int flags, LinkRule links, HostFileTrouble& trouble, mode_t mode = 0600,
                 struct stat* opened = nullptr);

// Reads a whole regular file of at most `limit` bytes into `text`. False,
// with `trouble` said, otherwise; a file larger than the bound leaves its
// first `limit` bytes in `text` (TOO_LARGE), for a reader that takes a part.
bool readHostFile(const std::string& path, size_t limit, LinkRule links, std::string& text, HostFileTrouble& trouble,
                  struct stat* opened = nullptr);

// A password kept in a file: its first line without the line end, from a
// regular file of at most PASSWORD_FILE_LIMIT bytes. False, with the reason
// in `why` ("it is a FIFO, not a regular file"), when it cannot be had.
constexpr size_t PASSWORD_FILE_LIMIT = 4096;
bool readPasswordFile(const std::string& path, std::string& password, std::string& why);

// Why a file cannot be handed to a library that opens it by its name
// itself, "" when it can: it must be a regular file (looked at, and opened
// to be looked at again, without waiting) of at most `limit` bytes.
std::string fileForLibraryTrouble(const std::string& path, size_t limit);
// A file of CA certificates: a bundle of every public CA is a few hundred KiB.
constexpr size_t CA_FILE_LIMIT = 4u << 20;

// Why a file that can make korvel act may not be trusted; "" when it may.
// It must belong to the user korvel runs as or to root, and no one but its
// owner may write it: anyone else who could would choose what korvel does.
// `shown` is the name the advice names ("chmod go-w NAME").
std::string untrustedBecause(const struct stat& st, const std::string& shown);
// The same for the file a path names (links followed), and for the
// directory that holds it: whoever may write that directory may put a file
// of their own in its place, unless the directory is sticky (as /tmp is),
// where only a file's owner may remove or rename it. "" for a name where
// no file stands: what cannot be found is reported by whoever uses it.
std::string untrustedPathBecause(const std::string& path);
