// vlmrdsz COMMAND-TEXT: the board's Zmodem transfer program. It takes the command texts of the board's
// three formats and runs lrzsz with the caller's line on its standard input and output:
//   port N sz PATH   sends the files matching PATH (DOS wildcards, without regard to case)
//   port N rz PATH   receives one file into PATH (the board's holding file)
//   port N rz        receives a batch into the current directory and lists it in zupfiles.id
// Received files come into a fresh directory of their own first, so that a name the sender gives can
// neither reach outside nor overwrite a file; a batch file whose name is taken gets a free one.
// Exit code: 0 when the transfer succeeded.
#include <dirent.h>
#include <fnmatch.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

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
    return names;
}

bool isRegular(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool existsIgnoringCase(const std::string& dir, const std::string& name) {
    for (const auto& n : namesIn(dir))
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
    return false;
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

int send(const std::string& pattern) {
    size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash);
    std::string spec = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> args{"sz", "-b", "-q"};
    size_t files = 0;
    for (const auto& n : namesIn(dir)) {
        if (fnmatch(spec.c_str(), n.c_str(), FNM_CASEFOLD) != 0) continue;
        if (strcasecmp(n.c_str(), "password.sys") == 0 || strcasecmp(n.c_str(), "dir.dir") == 0) continue;
        std::string path = dir + "/" + n;
        if (!isRegular(path)) continue;
        args.push_back(path);
        ++files;
    }
    if (files == 0) return 1;
    return run(args);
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

// The files through which the board keeps a room's own data in its directory: a sender may not make
// them (a list of uploads to move or download passwords of his own).
bool isRoomDataName(const std::string& name) {
    for (const char* reserved : {"password.sys", "dir.dir", "upl_move.dat", "zupfiles.id"})
        if (strcasecmp(name.c_str(), reserved) == 0) return true;
    return false;
}

// `name`, or with a counter behind it when a file of that name is in `dir` already or the name is one
// of the room's own files.
std::string freeName(const std::string& dir, const std::string& name) {
    if (!existsIgnoringCase(dir, name) && !isRoomDataName(name)) return name;
    for (int i = 1; i < 1000; ++i) {
        std::string candidate = name + "." + std::to_string(i);
        if (!existsIgnoringCase(dir, candidate)) return candidate;
    }
    return "";
}

// Moves what arrived in `scratch` into `dir` under free names; the names given.
std::vector<std::string> moveInto(const std::string& scratch, const std::string& dir) {
    std::vector<std::string> moved;
    for (const auto& n : namesIn(scratch)) {
        std::string path = scratch + "/" + n;
        if (!isRegular(path)) continue;
        std::string name = freeName(dir, n);
        // link + unlink: never replaces a file that appeared meanwhile
        if (name.empty() || link(path.c_str(), (dir + "/" + name).c_str()) != 0) continue;
        unlink(path.c_str());
        moved.push_back(name);
    }
    return moved;
}

int receiveOne(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // a direct upload: into the room's directory itself
        std::string scratch = makeScratch(target);
        if (scratch.empty()) return 2;
        int code = run({"rz", "-b", "-q", "--restricted"}, scratch);
        bool moved = !moveInto(scratch, target).empty();
        removeScratch(scratch);
        return code == 0 && moved ? 0 : (code == 0 ? 1 : code);
    }
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    std::string scratch = makeScratch(dir);
    if (scratch.empty()) return 2;
    int code = run({"rz", "-b", "-q", "--restricted"}, scratch);
    bool moved = false;
    for (const auto& n : namesIn(scratch)) {
        std::string path = scratch + "/" + n;
        if (!moved && isRegular(path) && rename(path.c_str(), target.c_str()) == 0) moved = true;
    }
    removeScratch(scratch);
    return code == 0 && moved ? 0 : (code == 0 ? 1 : code);
}

int receiveBatch() {
    std::string scratch = makeScratch(".");
    if (scratch.empty()) return 2;
    int code = run({"rz", "-b", "-q", "--restricted"}, scratch);
    std::string list;
    for (const auto& name : moveInto(scratch, ".")) list += quoted(name) + " \"\" \"\"\n";
    removeScratch(scratch);
    if (!list.empty()) {
        if (FILE* f = fopen("zupfiles.id", "a")) {
            fputs(list.c_str(), f);
            fclose(f);
        }
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // A hang-up ends the transfer through the closed line; the scratch directory is still removed.
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    std::string text;
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::string(argv[i]);
    auto words = splitWords(text);
    // port N sz|rz [path]
    if (words.size() < 3 || words[0] != "port") {
        fprintf(stderr, "usage: vlmrdsz \"port N sz PATH\" | \"port N rz PATH\" | \"port N rz\"\n");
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
