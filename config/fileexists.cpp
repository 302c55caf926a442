#include "config/fileexists.h"

#include "platform/dos.h"

bool FileExists(const std::string& name) {
    dos::FindData found;
    return dos::findFirst(name, 0x23, found);
}
