// The SSH line's host key: the Ed25519 key by which callers' SSH clients know the board, kept in the
// board directory (`ssh_host_ed25519_key`, the OpenSSH private-key format, mode 0600) with its public
// half beside it (`.pub`). vlmrcnfg makes it when it is missing; the board only reads it, and refuses a
// key file that others may read. Nothing here writes the key anywhere but its file.
#pragma once

#include "platform/status.h"

#include <string>

namespace vlmr {

constexpr const char* kHostKeyFile = "ssh_host_ed25519_key";

// Makes a new key at `path` (and `path`.pub) when there is none; `made` says whether it did, and
// `fingerprint` is the key's SHA-256 fingerprint as ssh shows it (made or found). An existing key file
// is left as it is, but checked as readHostKey checks it.
Status makeHostKey(const std::string& path, bool& made, std::string& fingerprint);

// The private key of `path` as its file holds it. An error naming the file when it is missing (run
// vlmrcnfg), not a plain file, not the board's user's own, readable or writable by anyone else, or not
// a key.
Status readHostKey(const std::string& path, std::string& keyText);

}  // namespace vlmr
