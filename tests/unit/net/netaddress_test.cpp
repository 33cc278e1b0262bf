// The destination of a net message: every refusal of the address prompt, "&L" for aides, the
// credit and long-distance rules, and a room message's "&&" with its origin.
#include <gtest/gtest.h>

#include "net/netaddress.h"
#include "net/nodeprompts.h"
#include "rooms/roomfile.h"
#include "tests/unit/net/netboard.h"

namespace vlmr {

namespace {

// Plays scripted callers against askNetAddress and askNodeName and checks the result, the stored
// destination and the texts shown. The fixture logs in a user and sets up one long-distance node,
// two local ones of which one is disabled, a plain room and a network room. Two node names begin
// with "Near", so a partial name can match more than one. Each case then sets the user's flags and
// credits, the board's network flags and the current room, since these decide the outcome together
// with the keys typed.
struct NetAddressTest : ::testing::Test, NetBoard {
    int ann = -1;
    void SetUp() override {
        ann = addUser("Ann");
        logIn(ann);
        addNode(0, "Faraway", "US 100 0001");
        addNode(1, "Nearby", "US 100 0002", NODE_LOCAL);
        addNode(2, "Near Two", "US 100 0003", NODE_LOCAL | NODE_DISABLED);
        addRoom(3, "Chat");
        addRoom(4, "Netroom", ROOM_NETWORK);
        b.cfg.nodeName = "Homebase";
    }
};

}  // namespace

TEST_F(NetAddressTest, EveryRefusalAndEveryDestination) {
    const uint16_t NET = USER_NETPRIV, AIDE_TOO = USER_AIDE;
    // `keys` pairs each prompt with the answer sent to it. An empty list means that the outcome is
    // settled before anything is asked.
    struct Case {
        const char* what;
        int room;
        uint16_t userFlags;
        uint8_t credits;
        bool longDistance;  // the board allows long-distance mail
        std::vector<PairLine::Step> keys;
        bool ok;
        std::string netDest;
        int shows;  // a text the caller is shown, or -1
    };
    const std::string ask = "system to send to: ";
    // Partial names match anywhere and ignore case. "near" fits both Nearby and Near Two, so text
    // 1 is shown and the prompt comes again; "by" then fits Nearby alone. The aide's "&L" goes
    // through with no credits and long distance off, so neither rule applies to it.
    const std::vector<Case> cases = {
        {"no network privileges", MAIL, 0, 5, true, {}, false, "", 63},
        {"all local systems, not an aide", MAIL, NET, 5, true, {{ask, "&l\r"}}, false, "", 61},
        {"all local systems, an aide", MAIL, NET | AIDE_TOO, 0, false, {{ask, "&L\r"}}, true, "&L", -1},
        {"long distance, not allowed here", MAIL, NET, 5, false, {{ask, "far\r"}}, false, "", 59},
        {"long distance, no credits", MAIL, NET, 0, true, {{ask, "faraway\r"}}, false, "", 60},
        {"long distance with credits", MAIL, NET, 1, true, {{ask, "FARAWAY\r"}}, true, "Faraway", -1},
        {"local, no credits, none needed", MAIL, NET, 0, false, {{ask, "nearby\r"}}, true, "Nearby", -1},
        {"a disabled local node still takes mail", MAIL, NET, 0, false, {{ask, "two\r"}}, true, "Near Two", -1},
        {"two partial matches, then a unique one",
         MAIL,
         NET,
         0,
         false,
         {{ask, "near\r"}, {ask, "by\r"}},
         true,
         "Nearby",
         1},
        {"an empty answer", MAIL, NET, 0, true, {{ask, "\r"}}, false, "", -1},
        {"control-C", MAIL, NET, 0, true, {{ask, "\x03"}}, false, "", -1},
        {"a room that is not a network room", 3, NET, 0, true, {}, false, "", 62},
        {"a network room", 4, NET, 0, true, {}, true, "&&", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadRoom(b, c.room);
        // The flags are replaced as a whole, so a privilege given in one case cannot leak into the
        // next.
        b.call.curUser.userFlags = static_cast<uint16_t>(USER_EXPERT | c.userFlags);
        b.call.curUser.ldCredits = c.credits;
        b.netBlock.netFlags = static_cast<uint8_t>(NET_ON | (c.longDistance ? NET_LONGDISTANCE : 0));
        // The answer is left in curMsg, so without this reset the destination of an earlier case
        // could pass for this one's.
        b.call.curMsg = MessageRecord{};
        bool ok = false;
        std::string out = talk(c.keys, [&] { ok = askNetAddress(b); });
        EXPECT_EQ(ok, c.ok) << out;
        EXPECT_EQ(b.call.curMsg.netDest, c.netDest);
        EXPECT_EQ(b.call.curMsg.originName, c.netDest == "&&" ? "Homebase" : "") << "the origin of a room message";
        EXPECT_EQ(b.call.curUser.ldCredits, c.credits) << "credits are looked at, never spent";
        if (c.shows >= 0) {
            // Text 1 repeats the name as typed, here "near"; the other texts take no argument.
            std::string t = c.shows == 1 ? text(1, "near") : text(c.shows);
            EXPECT_TRUE(contains(out, t)) << out;
        }
        // The other refusals must be absent too, so a case that fails for the wrong reason is
        // caught.
        for (int refusal : {59, 60, 61, 62, 63})
            if (refusal != c.shows) { EXPECT_FALSE(contains(out, text(refusal))) << refusal << out; }
    }
}

TEST_F(NetAddressTest, TheNodePromptListsWithQuestionMarkAndTakesAllLocalSystems) {
    std::string name;
    int r = 0;
    const std::string ask = "system: ";
    // The first two answers only list and bring the prompt back: "near?" lists the matches, a lone
    // "?" lists all three nodes. The third answer ends it, and "&l" comes back in upper case.
    std::string out =
        talk({{ask, "near?\r"}, {ask, "?\r"}, {ask, "&l\r"}}, [&] { r = askNodeName(b, "system", name); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(name, "&L");
    EXPECT_TRUE(contains(out, "Matching Systems:")) << out;
    EXPECT_TRUE(contains(out, "Nearby, Near Two")) << out;
    EXPECT_TRUE(contains(out, "Systems\r\nFaraway, Nearby, Near Two")) << out;
    // "zed" fits nothing, so the prompt is repeated. "near t" includes the blank and therefore
    // fits Near Two but not Nearby.
    out = talk({{ask, "zed\r"}, {ask, "near t\r"}}, [&] { r = askNodeName(b, "system", name); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(name, "Near Two") << "the node's full name";
    EXPECT_TRUE(contains(out, text(1, "zed"))) << out;
    // No node name holds a "q", so the listing gives text 100. The empty answer that follows ends
    // the prompt with 0.
    out = talk({{ask, "q?\r"}, {ask, "\r"}}, [&] { r = askNodeName(b, "system", name); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(contains(out, text(100))) << out;
    // Control-C has a result of its own, so a caller of askNodeName can tell it from an empty
    // answer.
    out = talk({{ask, "\x03"}}, [&] { r = askNodeName(b, "system", name); });
    EXPECT_EQ(r, -3);
}

}  // namespace vlmr
