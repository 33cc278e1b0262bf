// The SSH host key: made once with its public half, private to its owner, kept as it is by later runs;
// a key file the board must not use is refused with its name.
#include "platform/sshhostkey.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace vlmr {

namespace {

std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

}  // namespace

TEST(SshHostKey, MadeOncePrivateAndKept) {
    TempDir dir;
    umask(022);  // made private whatever the umask
    bool made = false;
    std::string fingerprint;
    ASSERT_TRUE(makeHostKey(kHostKeyFile, made, fingerprint).ok());
    EXPECT_TRUE(made);
    EXPECT_TRUE(fingerprint.starts_with("SHA256:")) << fingerprint;
    EXPECT_EQ(modeOf(kHostKeyFile), 0600u);
    std::string key = contents(kHostKeyFile);
    EXPECT_TRUE(key.starts_with("-----BEGIN OPENSSH PRIVATE KEY-----")) << "the format ssh-keygen reads";
    EXPECT_TRUE(contents(std::string(kHostKeyFile) + ".pub").starts_with("ssh-ed25519 AAAA"));
    std::string text;
    EXPECT_TRUE(readHostKey(kHostKeyFile, text).ok());
    EXPECT_EQ(text, key);

    std::string again;
    ASSERT_TRUE(makeHostKey(kHostKeyFile, made, again).ok());
    EXPECT_FALSE(made);
    EXPECT_EQ(again, fingerprint);
    EXPECT_EQ(contents(kHostKeyFile), key) << "a second run keeps the key";
}

TEST(SshHostKey, AKeyFileTheBoardMustNotUseIsRefusedByName) {
    TempDir dir;
    bool made = false;
    std::string fingerprint, text;
    ASSERT_TRUE(makeHostKey("k", made, fingerprint).ok());
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"missing", [] { rename("k", "k.away"); }, "k: no SSH host key (vlmrcnfg makes one)"},
        {"readable by the group", [] { chmod("k", 0640); },
         "k: the SSH host key may be read or changed by others (mode 0640)"},
        {"writable by others", [] { chmod("k", 0602); },
         "k: the SSH host key may be read or changed by others (mode 0602)"},
        {"a directory",
         [] {
             rename("k", "k.away");
             mkdir("k", 0700);
         },
         "k: the SSH host key is not a plain file"},
        {"not a key", [] { std::ofstream("k", std::ios::trunc) << "hello\n"; }, "k: not an SSH private key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        Status s = readHostKey("k", text);
        EXPECT_FALSE(s.ok());
        EXPECT_TRUE(s.message().starts_with(c.error)) << s.message();
        // vlmrcnfg leaves a key that is there alone, and says what is wrong with it.
        if (std::string(c.name) != "missing") {
            Status kept = makeHostKey("k", made, fingerprint);
            EXPECT_FALSE(kept.ok());
            EXPECT_FALSE(made);
        }
        rmdir("k");
        remove("k");
        rename("k.away", "k");
        ASSERT_TRUE(makeHostKey("k", made, fingerprint).ok());
        chmod("k", 0600);
    }
}

}  // namespace vlmr
