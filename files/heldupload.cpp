/*
 * Decides whether a file is held from two sources: the shape of its name, and the names read from
 * the room's upload list when the object is built. Lines added to the list later are not seen by
 * an existing object.
 */
#include "files/heldupload.h"

#include "core/fileopen.h"
#include "core/stringutil.h"
#include "files/uploadlist.h"
#include "platform/file.h"

namespace vlmr {

namespace {
constexpr size_t kDateDigits = 8, kCounterDigits = 3;
}  // namespace

bool isHoldingName(std::string_view name) {
    // The length is tested first, which keeps the index and both substr calls in range; 8 + 1 + 3
    // gives 12 characters.
    return name.size() == kDateDigits + 1 + kCounterDigits && name[kDateDigits] == '.' &&
           allDigits(name.substr(0, kDateDigits)) && allDigits(name.substr(kDateDigits + 1));
}

HeldUploads::HeldUploads(const std::string& dir) {
    // Without a readable list listed_ stays empty, and only the name's shape counts.
    File list = openFile(resolveName(makePath(dir, kUploadList)), "rb", Share::None);
    std::string text;
    while (list && list.readLine(text)) {
        UploadListLine line;
        if (!parseUploadListLine(text, line)) continue;
        // the list gives each file with the room's directory in front of its name
        size_t slash = line.received.rfind('/');
        listed_.push_back(slash == std::string::npos ? line.received : line.received.substr(slash + 1));
    }
}

bool HeldUploads::holds(std::string_view name) const {
    if (isHoldingName(name)) return true;
    for (const auto& listed : listed_)
        if (equalsIgnoreCase(listed, name)) return true;
    return false;
}

}  // namespace vlmr
