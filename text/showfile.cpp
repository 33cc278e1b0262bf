#include "text/showfile.h"

#include <dirent.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/bytescan.h"
#include "core/fileopen.h"
#include "core/roomdirfiles.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "platform/file.h"
#include "term/console.h"
#include "term/output.h"
#include "text/expandcodes.h"
#include "text/showfiledirective.h"
#include "text/textresource.h"

namespace vlmr {

namespace {

// A help or blurb file larger than this is not a text anybody wrote for callers.
constexpr size_t kMaxShownFile = 4 << 20;

// The bytes no text for a terminal holds: the controls but tab, line ends, form feed, bell, backspace,
// escape (colour codes) and the end-of-file mark, and delete.
constexpr std::array<bool, 256> kNotText = [] {
    std::array<bool, 256> bad{};
    for (int c = 0; c < 0x20; ++c) bad[c] = true;
    for (int c : {0x09, 0x0A, 0x0D, 0x0C, 0x07, 0x08, 0x1B, 0x1A}) bad[c] = false;
    bad[0x7F] = true;
    return bad;
}();

}  // namespace

Status readShowableFile(const std::string& path, std::string& text) {
    if (Status read = readTextFile(path, kMaxShownFile, text); !read.ok()) return read;
    // Eight bytes at a time, each looked up only where one of them may be bad; the first bad one is
    // looked for only when there is one.
    bool damaged = false;
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t w = wordAt(text, at);
        if (!anyByteBelow(w, 0x20) && !anyByteIs(w, 0x7F)) continue;
        for (size_t i = at; i < at + 8; ++i) damaged |= kNotText[static_cast<unsigned char>(text[i])];
    }
    for (; at < text.size(); ++at) damaged |= kNotText[static_cast<unsigned char>(text[at])];
    if (!damaged) return {};
    size_t i = 0;
    while (!kNotText[static_cast<unsigned char>(text[i])]) ++i;
    return Status::error(fmt::format("{}: byte {:02X}h at offset {}: not a text file, shown to nobody", path,
                                     static_cast<unsigned char>(text[i]), i));
}

void showFile(Board& b, std::string_view name, int kind) {
    Call& c = b.call;
    c.outputState = OUT_PRIORITY;
    uint8_t savedLeft = c.leftMargin, savedFirst = c.firstMargin;

    std::string path;
    if (kind == FILE_HELP)
        path = makePath(b.cfg.helpDir, std::string(name) + ".hlp");
    else if (kind == FILE_BLURB)
        path = makePath(b.cfg.blurbDir, std::string(name) + ".blb");
    else
        path = std::string(name);

    // A topic or blurb name typed or passed in must stay a plain name inside its directory.
    bool acceptable = kind == FILE_PATH ? name.find(':') == std::string_view::npos : isPlainName(name);
    std::string text;
    bool found = false;
    if (acceptable) {
        std::string real = resolveName(path);
        if (isPlainFile(real)) {
            Status readable = readShowableFile(real, text);
            if (readable.ok())
                found = true;
            else
                b.operatorMessage(readable.message() + "\n");  // a damaged file is shown to nobody
        }
    }
    if (!found) {
        if (kind == FILE_HELP)
            showText(b, TEXT_NO_HELP_FILE, name);
        else if (!equalsIgnoreCase(name, "logoff") && !equalsIgnoreCase(name, "logon"))
            showText(b, TEXT_FILE_MISSING, name);
        c.outputState = OUT_NORMAL;
        return;
    }

    if (c.curUser.userFlags & USER_EXPERT)
        endLine(b);
    else
        showText(b, TEXT_FILE_HINT);
    c.outputState = OUT_NORMAL;

    ConsoleHold hold(b);  // the console copy goes in large pieces, not a write per line
    std::string shown;
    size_t pos = 0;
    bool firstLine = true;                             // the lines after it continue one text
    const bool fileMayHoldCodes = mayHoldCodes(text);  // else no line needs a look of its own
    while (c.outputState != OUT_STOP && pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string_view line = std::string_view(text).substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        int value = 0;
        switch (marginDirective(line, value)) {
            case MarginDirective::Left: c.leftMargin = static_cast<uint8_t>(value); break;
            case MarginDirective::First: c.firstMargin = static_cast<uint8_t>(value); break;
            case MarginDirective::None:
                // Most lines hold no code character and go out as written.
                if (!fileMayHoldCodes || !mayHoldCodes(line))
                    shown.assign(line);
                else
                    shown = expandCodes(b, line);
                shown += '\n';
                if (firstLine)
                    putText(b, shown);
                else
                    putMoreText(b, shown);
                firstLine = false;
                break;
        }
    }
    endLine(b);
    c.outputState = OUT_NORMAL;
    c.leftMargin = savedLeft;
    c.firstMargin = savedFirst;
}

void listHelpTopics(Board& b, std::string_view typed) {
    std::string dir = b.cfg.helpDir.empty() ? "." : b.cfg.helpDir;
    std::vector<std::string> topics;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() < 5 || !equalsIgnoreCase(std::string_view(n).substr(n.size() - 4), ".hlp")) continue;
            if (equalsIgnoreCase(n, "dohelp.hlp") || !startsWithIgnoreCase(n, typed)) continue;
            topics.push_back(n);
        }
        closedir(d);
    }
    std::sort(topics.begin(), topics.end(),
              [](const std::string& x, const std::string& y) { return toLowerAscii(x) < toLowerAscii(y); });

    std::vector<std::string> descriptions;
    if (File desc = openFile(resolveName(makePath(dir, kDirectoryFile)), "rt", Share::DenyWrite)) {
        for (std::string l; desc.readLine(l);) descriptions.push_back(l);
    }
    for (const std::string& t : topics) {
        if (b.call.outputState == OUT_STOP) break;
        std::string shown = toLowerAscii(std::string_view(t).substr(0, t.size() - 4));
        std::string line = fmt::format("{:<8}", shown);
        for (const std::string& d : descriptions) {
            if (!startsWithIgnoreCase(d, t)) continue;
            size_t blank = d.find(' ');
            if (blank != std::string::npos) line += " - " + d.substr(blank + 1);
            break;
        }
        putLine(b, line);
    }
    b.call.outputState = OUT_NORMAL;
}

}  // namespace vlmr
