#include "files/uploadlist.h"

#include "core/fileopen.h"
#include "core/stringutil.h"
#include "platform/file.h"

namespace vlmr {

std::string encodeUploadListLine(const UploadListLine& l) {
    return l.received + "|" + l.storeAs + "\x01" + l.description + "\x02" + l.room + "\x03" + l.uploader + "\n";
}

bool parseUploadListLine(std::string_view text, UploadListLine& l) {
    size_t bar = text.find('|');
    if (bar == std::string_view::npos) return false;
    l = UploadListLine{};
    l.received = std::string(text.substr(0, bar));
    std::string* fields[] = {&l.storeAs, &l.description, &l.room, &l.uploader};
    size_t field = 0;
    for (char c : text.substr(bar + 1)) {
        if (c >= 1 && c <= 3) {
            field = static_cast<size_t>(c);  // 01h opens the description, 02h the room, 03h the uploader
            continue;
        }
        if (c == '\r') continue;
        *fields[field] += c;
    }
    return true;
}

void appendUploadList(const std::string& dirPath, const UploadListLine& line) {
    // The names and the description are shown to the aides and stored in listings and notices: only
    // what the line editor stores, and no line end or field mark of this list. The received path stays
    // as it is: it names the file.
    UploadListLine kept = line;
    for (std::string* text : {&kept.storeAs, &kept.description, &kept.room, &kept.uploader})
        *text = storableText(*text, true);
    File f = openFile(makePath(dirPath, kUploadList), "ab", Share::None);
    if (f) {
        (void)f.write(encodeUploadListLine(kept));
        (void)f.flush();
    }
}

}  // namespace vlmr
