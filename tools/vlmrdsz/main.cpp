// vlmrdsz COMMAND-TEXT: the board's Zmodem transfer program. It takes the command texts of the board's
// three formats and runs lrzsz with the caller's line on its standard input and output:
//   port N sz @LIST  sends the files LIST names (paths, each ended by a NUL): the list the board checked
//   port N sz PATH   sends the files matching PATH by the board's own file rules (files/fileenum.h)
//   port N rz PATH   receives one file into PATH (the board's holding file; a room's directory itself
//                    for a direct upload)
//   port N rz        receives a batch into the current directory and lists it in zupfiles.id
// What is sent is only what the board offers: ordinary files inside the directory, never the room's
// own files nor a hidden one. Received files come into a fresh private directory first, so that a name
// the sender gives can neither reach outside nor overwrite a file; they are stored only when the whole
// transfer succeeded, mode 0600 whatever the sender asked, under the names of receivednames.h.
// Exit code: 0 when the transfer succeeded.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "files/fileenum.h"
#include "files/upload.h"
#include "platform/file.h"
#include "platform/process.h"
#include "tools/vlmrdsz/receivednames.h"

using namespace vlmr;

namespace {

// lrzsz's receiver gives up on a sender that has gone quiet (or never starts) after 40 of its time-outs
// in a row; with its own 10 seconds a caller whose sender died mid-file holds the line for nearly seven
// minutes. Its time-outs are whole seconds, and any below two are made three: two seconds is the
// shortest, which makes 80 seconds in all, while a live sender answers a repeat request at once.
const std::vector<std::string> kReceiver = {"rz", "-b", "-q", "--restricted", "-t", "20"};
constexpr size_t kSendListLimit = 4 << 20;

int run(std::vector<std::string> args, const std::string& dir = "") {
    ProcessSpec spec;
    spec.args = std::move(args);
    spec.directory = dir;
    Process p = startProcess(spec);
    if (p.pid < 0) return 127;
    return waitProcess(p);
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isRegular(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory part of a path ("." for none) and the name after it.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string makeScratch(const std::string& dir) {
    std::string tmpl = (dir.empty() ? std::string(".") : dir) + "/.vlmrdsz.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void removeScratch(const std::string& scratch) {
    for (const auto& n : namesIn(scratch)) unlink((scratch + "/" + n).c_str());
    rmdir(scratch.c_str());
}

// The files of the board's list that are still files the board offers.
std::vector<std::string> listedFiles(const std::string& listPath) {
    std::string text;
    if (!readTextFile(listPath, kSendListLimit, text).ok()) return {};
    std::vector<std::string> paths;
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        std::string path = text.substr(start, end - start);
        auto [dir, name] = splitPath(path);
        // the board chose the list for its caller (held uploads for an aide only); what no one is
        // offered stays out whatever the list says
        if (isOfferedFile(dir, name, Viewer::Aide)) paths.push_back(path);
    }
    return paths;
}

std::vector<std::string> matchingFiles(const std::string& pattern) {
    auto [dir, spec] = splitPath(pattern);
    std::vector<std::string> names, paths;
    if (findFiles(dir, spec, names, Viewer::Caller) == EnumResult::NoMatch) return {};
    for (const auto& n : names) paths.push_back(makePath(dir, n));
    return paths;
}

int send(const std::string& what) {
    std::vector<std::string> paths = what[0] == '@' ? listedFiles(what.substr(1)) : matchingFiles(what);
    if (paths.empty()) return 1;
    std::vector<std::string> args{"sz", "-b", "-q", "--"};
    args.insert(args.end(), paths.begin(), paths.end());
    return run(args);
}

// Runs the receiver in `scratch`; what arrived is made private there, whatever mode the sender gave.
int receiveInto(const std::string& scratch) {
    int code = run(kReceiver, scratch);
    for (const auto& n : namesIn(scratch)) {
        std::string path = scratch + "/" + n;
        if (isRegular(path)) chmod(path.c_str(), kNewFileMode);
    }
    return code;
}

// A value of zupfiles.id: in double quotes, with backslash escapes for the quote, the backslash and
// the caret.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\' || c == '^') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Moves what arrived in `scratch` into `dir` under the names `freeName` gives; the names given.
template <typename FreeName>
std::vector<std::string> moveInto(const std::string& scratch, const std::string& dir, FreeName freeName) {
    std::vector<std::string> moved;
    for (const auto& n : namesIn(scratch)) {
        std::string path = scratch + "/" + n;
        if (!isRegular(path)) continue;
        std::string name = freeName(dir, n);
        // link + unlink: never replaces a file that appeared meanwhile
        if (name.empty() || link(path.c_str(), makePath(dir, name).c_str()) != 0) continue;
        unlink(path.c_str());
        moved.push_back(name);
    }
    return moved;
}

int receiveOne(const std::string& target) {
    bool direct = isDirectory(target);
    std::string dir = direct ? target : splitPath(target).first;
    std::string scratch = makeScratch(dir);
    if (scratch.empty()) return 2;
    int code = receiveInto(scratch);
    bool stored = false;
    if (code == 0 && direct) {
        stored = !moveInto(scratch, target, freeReceivedName).empty();
    } else if (code == 0) {
        // the first file is the upload; the holding file the board made is replaced by it
        for (const auto& n : namesIn(scratch)) {
            std::string path = scratch + "/" + n;
            if (isRegular(path) && rename(path.c_str(), target.c_str()) == 0) {
                stored = true;
                break;
            }
        }
    }
    removeScratch(scratch);
    return code != 0 ? code : stored ? 0 : 1;
}

int receiveBatch() {
    std::string scratch = makeScratch(".");
    if (scratch.empty()) return 2;
    int code = receiveInto(scratch);
    std::string list;
    if (code == 0)
        for (const auto& name : moveInto(scratch, ".", freeBatchName)) list += quoted(name) + " \"\" \"\"\n";
    removeScratch(scratch);
    if (!list.empty() &&
        !writeFileAtomically(kBatchList, std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size())).ok())
        return 2;
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    restrictNewFiles();
    // A hang-up ends the transfer through the closed line; the scratch directory is still removed.
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    std::string text;
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
    auto words = splitWords(text);
    // port N sz|rz [path]
    if (words.size() < 3 || words[0] != "port") {
        fprintf(stderr,
                "usage: vlmrdsz \"port N sz @LIST\" | \"port N sz PATH\" | \"port N rz PATH\" | \"port N rz\"\n");
        return 2;
    }
    // the path is the rest of the text after the command word, blanks and all
    size_t at = 0;
    for (int word = 0; word < 3; ++word) {
        while (at < text.size() && text[at] == ' ') ++at;
        while (at < text.size() && text[at] != ' ') ++at;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    std::string path = text.substr(at);
    if (words[2] == "sz" && !path.empty()) return send(path);
    if (words[2] == "rz") return path.empty() ? receiveBatch() : receiveOne(path);
    fprintf(stderr, "vlmrdsz: unknown command %s\n", text.c_str());
    return 2;
}
