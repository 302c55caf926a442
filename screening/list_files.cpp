/*
 * Keeps the block list and the allow list in step with their files. A refresh asks for the file's
 * identity first and reads its text when that identity is new, changed or could not be had. The
 * text then goes to readScreeningList, whose result replaces the list in force. A missing file
 * empties the list, while a refused one leaves it as it was. The ListFile passed in carries the
 * state from one refresh to the next, so the same one must be handed back each time for changes to
 * be noticed and news to be told once.
 */
#include "screening/list_files.h"

#include <algorithm>

#include "base/runtime_error.h"
#include "platform/device_retry.h"
#include "screening/entry_text.h"

namespace {
ListFileText refused(const std::string& why) {
    ListFileText read;
    read.state = ListFileText::REFUSED;
    read.why = why;
    return read;
}

// A quick count of the lines that may be entries, so that a list of too
// many is refused before its entries are made.
size_t entryLinesIn(const std::string& text) {
    // The first character of a line that is not a blank decides: "  # note" counts nothing,
    // "555-0142" and a bad line count one. A line of blanks alone never gets that far.
    size_t lines = 0;
    bool blankSoFar = true;
    for (char c : text) {
        if (c == '\n') {
            blankSoFar = true;
        } else if (blankSoFar && c != ' ' && c != '\t' && c != '\r') {
            blankSoFar = false;
            if (c != '#') ++lines;
        }
    }
    return lines;
}
}  // namespace

const char* listKindText(ScreeningListKind kind) {
    return kind == ScreeningListKind::ALLOW ? "allow list" : "block list";
}

std::string fileErrorText(int errorNumber) {
    switch (errorNumber) {
    case ERR_FILE_NOT_FOUND: return "there is no such file";
    case ERR_PERMISSION_DENIED: return "permission denied";
    case ERR_PATH_FILE_ACCESS: return "it cannot be reached (path/file access error)";
    case ERR_PATH_NOT_FOUND: return "its directory does not exist";
    case ERR_DISK_FULL: return "the disk is full";
    case ERR_DEVICE_IO: return "an input/output error";
    case ERR_BAD_FILE_NAME: return "a bad file name";
    case ERR_TOO_MANY_FILES: return "too many files are open";
    case ERR_FILE_EXISTS: return "a file of that name is there already";
    default: return "error " + std::to_string(errorNumber);
    }
}

ListFileText readListFile(const std::string& name) {
    ListFileText read;
    try {
        // The identity is taken before the text is read. If the file is written to meanwhile, its
        // size or last write no longer agrees with the identity kept, and the next refresh reads
        // it again.
        if (!dos::fileIdentity(name, read.identity)) return read;
    } catch (const RuntimeError& e) {
        return refused(fileErrorText(e.number));
    }
    const dos::FileIdentity identity = read.identity;
    // Refusals from here on carry the identity, so that refreshListFile can tell an unchanged
    // refused file and leave it alone.
    auto refusedHere = [&](const std::string& why) {
        ListFileText r = refused(why);
        r.identity = identity;
        return r;
    };
    if (identity.attributes & dos::ATTR_DIRECTORY) return refusedHere("it is a directory");
    if (identity.attributes & dos::ATTR_SYSTEM)
        return refusedHere("it is not a plain file (a pipe, a device or a socket)");
    if (identity.size > LARGEST_LIST_FILE) return refusedHere("it is larger than 16 MiB");
    int handle = -1;
    try {
        retryDeviceIo([&] { handle = dos::fileOpen(name, dos::FileMode::Input); });
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            size_t n = 0;
            retryDeviceIo([&] { n = dos::fileRead(handle, buffer.data(), buffer.size()); });
            if (n == 0) break;
            // The append stands outside the retried call, so a read that is run again adds its
            // bytes once.
            read.text.append(buffer.data(), n);
            // The size looked at before the opening may be out of date by now. Checking after each
            // piece keeps the text within one buffer, 64 KiB, of the limit.
            if (read.text.size() > LARGEST_LIST_FILE) {
                dos::fileClose(handle);
                return refusedHere("it grew larger than 16 MiB while it was read");
            }
        }
        dos::fileClose(handle);
    } catch (const RuntimeError& e) {
        // The handle is still -1 when the opening itself failed. An error from this close is
        // dropped, so that the one told is the error that ended the reading.
        if (handle >= 0) {
            try {
                dos::fileClose(handle);
            } catch (const RuntimeError&) {
            }
        }
        return refusedHere(e.number == ERR_FILE_NOT_FOUND ? "it went away while it was read" : fileErrorText(e.number));
    }
    // This comes before the state is set to READ, so a caller never sees READ with too many
    // entries.
    if (entryLinesIn(read.text) > MOST_LIST_ENTRIES) return refusedHere("it holds more than 1,000,000 entries");
    read.state = ListFileText::READ;
    return read;
}

ScreeningLists screeningListsFor(const dos::ScreeningSettings& settings) {
    ScreeningLists lists;
    lists.country = settings.country;
    lists.block.kind = ScreeningListKind::BLOCK;
    lists.block.name = settings.blockList;
    lists.block.named = settings.blockListNamed;
    lists.allow.kind = ScreeningListKind::ALLOW;
    lists.allow.name = settings.allowList;
    lists.allow.named = settings.allowListNamed;
    return lists;
}

std::vector<std::string> refreshListFile(ListFile& file, const std::string& country) {
    std::string what = std::string("the ") + listKindText(file.kind) + " " + printableText(file.name);
    auto absent = [&]() -> std::vector<std::string> {
        // The state starts as UNSEEN, not ABSENT, so a file missing at the very first look still
        // gets its one message.
        if (file.state == ListFile::ABSENT) return {};
        file.state = ListFile::ABSENT;
        // An empty text gives an empty list that still has its country, and a deleted file's
        // entries stop counting at once.
        file.list = readScreeningList("", file.name, country);
        file.listRead = false;
        file.troubleSaid = false;
        if (!file.named) return {};
        return {what + " is not there: no caller is on it"};
    };
    dos::FileIdentity now;
    bool lookFailed = false;
    try {
        if (!dos::fileIdentity(file.name, now)) return absent();
    } catch (const RuntimeError&) {
        // A failed look is not yet a refusal: readListFile looks again below and puts the reason
        // into words.
        lookFailed = true;
    }
    // REFUSED counts as seen too, so an oversized file that stays as it is is not tried again at
    // each refresh.
    bool seen = file.state == ListFile::READ || file.state == ListFile::REFUSED;
    if (!lookFailed && seen && now == file.identity) return {};
    ListFileText read = readListFile(file.name);
    // The file may have gone between the two looks, which is handled like a file missing at the
    // first.
    if (read.state == ListFileText::ABSENT) return absent();
    file.identity = read.identity;
    if (read.state == ListFileText::READ) {
        file.list = readScreeningList(read.text, file.name, country);
        file.listRead = true;
        file.state = ListFile::READ;
        file.troubleSaid = false;
        return file.list.warnings;
    }
    // The list and listRead are left untouched here; the message depends on listRead to say
    // whether an earlier reading is still in force.
    file.state = ListFile::REFUSED;
    if (file.troubleSaid) return {};
    file.troubleSaid = true;
    return {what + " cannot be read (" + read.why +
            "): " + (file.listRead ? "the list read before stays in force" : "no caller is on it")};
}

std::vector<std::string> refreshScreeningLists(ScreeningLists& lists) {
    std::vector<std::string> said = refreshListFile(lists.block, lists.country);
    std::vector<std::string> more = refreshListFile(lists.allow, lists.country);
    said.insert(said.end(), more.begin(), more.end());
    return said;
}
