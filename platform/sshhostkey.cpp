#include "platform/sshhostkey.h"

#include "platform/file.h"

#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vlmr {

namespace {

constexpr size_t kMaxKeyFile = 16 * 1024;  // an Ed25519 key file is some 400 bytes

struct KeyFree {
    void operator()(ssh_key k) const { ssh_key_free(k); }
};
using Key = std::unique_ptr<ssh_key_struct, KeyFree>;

std::string octal(unsigned mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

Status importKey(const std::string& path, const std::string& text, Key& key) {
    ssh_key k = nullptr;
    if (ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &k) != SSH_OK)
        return Status::error(path + ": not an SSH private key (move it away and run vlmrcnfg for a new one)");
    key.reset(k);
    return {};
}

Status fingerprintOf(const std::string& path, const Key& key, std::string& fingerprint) {
    unsigned char* hash = nullptr;
    size_t len = 0;
    ssh_key pub = nullptr;
    if (ssh_pki_export_privkey_to_pubkey(key.get(), &pub) != SSH_OK) return Status::error(path + ": no public key");
    Key pubKey(pub);
    if (ssh_get_publickey_hash(pub, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != 0)
        return Status::error(path + ": no fingerprint");
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
    ssh_clean_pubkey_hash(&hash);
    fingerprint = text ? text : "";
    ssh_string_free_char(text);
    return {};
}

}  // namespace

Status readHostKey(const std::string& path, std::string& keyText) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return Status::error(path + ": no SSH host key (vlmrcnfg makes one)");
        return Status::error(path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return Status::error(path + ": the SSH host key is not a plain file");
    if (st.st_uid != geteuid()) return Status::error(path + ": the SSH host key belongs to another user");
    if (st.st_mode & 077) {
        return Status::error(path + ": the SSH host key may be read or changed by others (mode " + octal(st.st_mode) +
                             "); chmod 600 it");
    }
    std::string text;
    if (Status read = readTextFile(path, kMaxKeyFile, text); !read.ok()) return read;
    Key key;
    if (Status ok = importKey(path, text, key); !ok.ok()) return ok;
    keyText = std::move(text);
    return {};
}

Status makeHostKey(const std::string& path, bool& made, std::string& fingerprint) {
    made = false;
    Key key;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        std::string text;
        if (Status s = readHostKey(path, text); !s.ok()) return s;
        if (Status s = importKey(path, text, key); !s.ok()) return s;
        return fingerprintOf(path, key, fingerprint);
    }
    ssh_key k = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &k) != SSH_OK) return Status::error(path + ": cannot make a key");
    key.reset(k);
    char* priv = nullptr;
    if (ssh_pki_export_privkey_base64(key.get(), nullptr, nullptr, nullptr, &priv) != SSH_OK)
        return Status::error(path + ": cannot write the key");
    std::string privText = priv;
    std::memset(priv, 0, privText.size());
    ssh_string_free_char(priv);
    char* pub = nullptr;
    if (ssh_pki_export_pubkey_base64(key.get(), &pub) != SSH_OK) return Status::error(path + ": cannot write the key");
    std::string pubText = std::string("ssh-ed25519 ") + pub + " vellmor\n";
    ssh_string_free_char(pub);
    // The public half first: a key file is never without it.
    auto bytes = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    if (Status s = writeFileAtomically(path + ".pub", bytes(pubText)); !s.ok()) return s;
    Status s = writeFileAtomically(path, bytes(privText));
    std::fill(privText.begin(), privText.end(), '\0');
    if (!s.ok()) return s;
    made = true;
    return fingerprintOf(path, key, fingerprint);
}

}  // namespace vlmr
