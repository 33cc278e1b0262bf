#include "net/ftnbundle.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <set>

#include "core/stringutil.h"
#include "platform/file.h"

namespace vlmr {

namespace {

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

std::string archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// The name a member gets in the inbound: the bundle's, then the member's own; a second member of the
// same name in the bundle gets a number, so nothing of the bundle overwrites another part of it.
std::string packetName(const std::string& bundle, const std::string& member, std::set<std::string>& taken) {
    std::string stem = bundle;
    for (char& c : stem)
        if (c == '.') c = '-';
    std::string name = stem + "-" + member;
    for (int n = 2; !taken.insert(toLowerAscii(name)).second; ++n)
        name = fmt::format("{}-{}-{}", stem, n, member);
    return name;
}

bool holdsOtherBytes(const std::string& path, const std::vector<uint8_t>& data) {
    if (!fileExists(path)) return false;
    File f = openFile(path, "rb", Share::None);
    if (!f || f.size() != static_cast<int64_t>(data.size())) return true;
    std::vector<uint8_t> there(data.size());
    return !f.readExact(there) || there != data;
}

}  // namespace

bool isBundleName(std::string_view name) {
    if (name.size() != 12 || name[8] != '.') return false;
    for (size_t i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    static constexpr std::string_view kDays[] = {"mo", "tu", "we", "th", "fr", "sa", "su"};
    bool day = false;
    for (std::string_view d : kDays) day = day || equalsIgnoreCase(name.substr(9, 2), d);
    return day && std::isalnum(static_cast<unsigned char>(name[11]));
}

bool isUnpackingLeftover(std::string_view name) {
    if (name.size() < 13 || name[8] != '-' || name[12] != '-' || name.find(".tmp-") == std::string_view::npos)
        return false;
    std::string bundle(name.substr(0, 12));
    bundle[8] = '.';
    return isBundleName(bundle);
}

Status unpackBundle(const std::string& path, const std::string& inDir, std::vector<std::string>& written,
                    bool& damaged) {
    written.clear();
    damaged = true;
    // What was written of a bundle that turns out bad goes again: a bundle is taken whole or not at all.
    auto refuse = [&](std::string why) {
        for (const std::string& name : written) std::remove(makePath(inDir, name).c_str());
        if (!written.empty()) syncDirectoryOf(makePath(inDir, written.front()));
        written.clear();
        return Status::error(std::move(why));
    };
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    if (!a) return Status::error("out of memory for the bundle");
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK)
        return refuse("it is no ZIP archive (" + archiveError(a.get()) + ")");

    const size_t slash = path.find_last_of('/');
    const std::string bundle = slash == std::string::npos ? path : path.substr(slash + 1);
    std::set<std::string> taken;
    size_t total = 0;
    std::vector<uint8_t> data;
    for (;;) {
        archive_entry* e = nullptr;
        int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return refuse("the archive is damaged (" + archiveError(a.get()) + ")");
        const char* full = archive_entry_pathname(e);
        std::string member = full ? full : "";
        if (size_t cut = member.find_last_of("/\\"); cut != std::string::npos) member.erase(0, cut + 1);
        if (archive_entry_filetype(e) != AE_IFREG || !endsWithIgnoreCase(member, ".pkt") || !isPlainName(member))
            continue;  // not a packet: the next header skips its data
        data.clear();
        uint8_t block[64 * 1024];
        for (;;) {
            la_ssize_t n = archive_read_data(a.get(), block, sizeof block);
            if (n == 0) break;
            if (n < 0) return refuse("the archive is damaged (" + archiveError(a.get()) + ")");
            data.insert(data.end(), block, block + n);
            total += static_cast<size_t>(n);
            if (data.size() > kMaxBundledPacketBytes)
                return refuse(fmt::format("its packet {} is larger than a packet may be ({} bytes)", member,
                                          kMaxBundledPacketBytes));
            if (total > kMaxBundleBytes)
                return refuse(fmt::format("it unpacks to more than {} bytes", kMaxBundleBytes));
        }
        // A packet of an earlier bundle of the same name may still wait in the inbound: it is not
        // overwritten (the same packet again is, so that a second unpacking adds nothing).
        std::string name = packetName(bundle, member, taken);
        while (holdsOtherBytes(makePath(inDir, name), data)) name = packetName(bundle, member, taken);
        if (Status s = writeFileAtomically(makePath(inDir, name), data); !s.ok()) {
            damaged = false;  // the bundle may be sound: it stays for the next toss
            return refuse(s.message());
        }
        written.push_back(name);
    }
    damaged = false;
    return {};
}

}  // namespace vlmr
