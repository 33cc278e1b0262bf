// The mail routes of mailrout.sys and the spool files: what is read, written and refused, where mail
// goes (directly, through a route, to every local system), and what killing a node removes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "formats/msgpointer.h"
#include "formats/routerecord.h"
#include "netdata/netspool.h"
#include "netdata/routes.h"
#include "platform/file.h"
#include "tests/unit/netdata/nodefixture.h"

namespace vlmr {

namespace {

// Runs the route and spool functions on a small board whose spool directory is made here, inside
// the fresh directory that NodeBoard has already set up. Routes go from mailrout.sys into
// b.routetab by loadRoutes; routeFor turns a destination ID into the slot of the via node, and
// spoolNetMail uses it to choose the spool file and the node to flag as waiting. A failed load
// bars saving, so the tests that add routes load first, even when there is no file. Results are
// checked as raw bytes, as decoded pointers and as flags.
struct RoutesTest : ::testing::Test, NodeBoard {
    RoutesTest() { ::mkdir("spool", 0700); }

    static std::vector<uint8_t> route(const std::string& dest, const std::string& via) {
        auto r = RouteRecord{dest, via}.encode();
        return {r.begin(), r.end()};
    }
    static std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // The pointers a mail spool file holds.
    static std::vector<MsgPointer> pointers(const std::string& name) {
        // A file that is not there counts as one without pointers.
        std::vector<uint8_t> bytes = fileExists(name) ? readBytes(name) : std::vector<uint8_t>{};
        EXPECT_EQ(bytes.size() % MsgPointer::kSize, 0u) << name;
        std::vector<MsgPointer> out;
        // A torn record at the end has failed the size check above, and the loop then stops short
        // of it instead of decoding past the end.
        for (size_t at = 0; at + MsgPointer::kSize <= bytes.size(); at += MsgPointer::kSize)
            out.push_back(MsgPointer::decode(std::span(bytes).subspan(at)));
        return out;
    }
};

}  // namespace

TEST_F(RoutesTest, ARouteRecordIsTwoZeroPaddedIds) {
    const auto bytes = RouteRecord{"US 100 0007", "CA 200 0012"}.encode();
    ASSERT_EQ(bytes.size(), 40u);
    std::vector<uint8_t> expected(40, 0);
    std::string dest = "US 100 0007", via = "CA 200 0012";
    std::copy(dest.begin(), dest.end(), expected.begin());
    // The via ID always starts at byte 20, however short the destination is.
    std::copy(via.begin(), via.end(), expected.begin() + 20);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(RouteRecord::decode(bytes), (RouteRecord{"US 100 0007", "CA 200 0012"}));
}

TEST_F(RoutesTest, AFileThatIsNoRouteTableIsNamedAndNothingIsLoaded) {
    std::vector<uint8_t> noNul = route("US 100 0007", "CA 200 0012");
    // Fills the whole 20-byte field of the destination, leaving no room for the NUL that ends an
    // ID.
    std::fill(noNul.begin(), noNul.begin() + 20, 'D');
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* says;  // nullptr: loads
    };
    // Nineteen characters are the most an ID may have. An entry with an empty destination is a
    // deleted one: it loads and counts as a route, so that file gives two.
    const std::vector<Case> cases = {
        {"41 bytes", join({route("US 100 0007", "CA 200 0012"), {0}}), "not a whole number of 40-byte routes"},
        {"39 bytes", std::vector<uint8_t>(39, 0), "not a whole number"},
        {"an ID of 20 characters", noNul, "route 0"},
        {"a control byte", join({route("US 100 0007", "CA 200 0012"), route("US\x01 100", "CA")}), "route 1"},
        {"FFh", join({route("US 100 0007", "CA 200 \xFF")}), "route 0"},
        {"IDs of 19 characters and a deleted entry",
         join({route(std::string(19, 'D'), std::string(19, 'V')), route("", "CA 200 0012")}), nullptr},
        {"empty", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(kRouteFile, c.file);
        // Something to lose: a failed load has to empty the table, not leave the earlier routes in
        // use.
        b.routetab = {RouteRecord{"old", "old"}};
        Status loaded = loadRoutes(b);
        EXPECT_EQ(readBytes(kRouteFile), c.file) << "the file is left as it is";
        if (c.says) {
            ASSERT_FALSE(loaded.ok());
            EXPECT_NE(loaded.message().find("mailrout.sys"), std::string::npos) << loaded.message();
            EXPECT_NE(loaded.message().find(c.says), std::string::npos) << loaded.message();
            EXPECT_TRUE(b.routetab.empty());
            // The save reports success although it writes nothing, so a caller cannot tell from
            // the Status that the file was left alone.
            EXPECT_TRUE(saveRoutes(b, true).ok());
            EXPECT_EQ(readBytes(kRouteFile), c.file) << "a table that did not load is never written";
        } else {
            ASSERT_TRUE(loaded.ok()) << loaded.message();
            ASSERT_EQ(b.routetab.size(), c.file.size() / 40);
            if (!b.routetab.empty()) {
                // With 19 characters in each ID, a decoder that missed the NUL would run on into
                // the via ID.
                EXPECT_EQ(b.routetab[0], RouteRecord::decode(c.file)) << "nothing past its field";
            }
        }
    }
    std::remove(kRouteFile);
    ASSERT_TRUE(loadRoutes(b).ok()) << "no file: no routes";
    EXPECT_TRUE(b.routetab.empty());
}

TEST_F(RoutesTest, TheFirstLiveRouteIsUsedAndDeletedEntriesStayOnlyInMemory) {
    const int dest = add("Farside", "US 100 0007");
    const int via = add("Hub", "CA 200 0012");
    const int other = add("Spoke", "CA 200 0013");
    ASSERT_TRUE(loadRoutes(b).ok());
    EXPECT_EQ(routeFor(b, "US 100 0007"), std::nullopt) << "no route";
    ASSERT_TRUE(addRoute(b, "US 100 0007", "CA 200 0012").ok());
    ASSERT_TRUE(addRoute(b, "US 100 0007", "CA 200 0013").ok());  // a second route: never used
    // The result is the slot of the via node, not that of the destination.
    EXPECT_EQ(routeFor(b, "us 100 0007"), via) << "destinations compared ignoring case";
    EXPECT_EQ(b.nodeBuf.nodeName, "Hub") << "the via node is in nodeBuf";
    // Unlike findNodeById, which ignores blanks and punctuation, this comparison ignores case
    // alone.
    EXPECT_EQ(routeFor(b, "US1000007"), std::nullopt) << "route destinations are not normalised";

    Status saved;
    // The return value tells whether a route was found, and saved tells separately how writing the
    // file went. Of the two routes to this destination the first, through Hub, is the one deleted.
    ASSERT_TRUE(deleteRoute(b, "US 100 0007", saved));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(routeFor(b, "US 100 0007"), other) << "now the second";
    ASSERT_TRUE(addRoute(b, "US 100 0007", "CA 200 0012").ok());
    EXPECT_EQ(b.routetab.size(), 3u) << "the deleted entry stays in memory";
    // The new route went to the end and did not reuse the deleted entry, so the Spoke route comes
    // first in the file and stays the one in use.
    EXPECT_EQ(readBytes(kRouteFile), join({route("US 100 0007", "CA 200 0013"), route("US 100 0007", "CA 200 0012")}))
        << "the file holds only the live routes";
    ASSERT_TRUE(loadRoutes(b).ok());
    // The deleted entry was never written, so loading the file again drops it.
    EXPECT_EQ(b.routetab.size(), 2u);

    kill(other);
    // The second route leads through Hub, which is still there, yet it is not tried: the first
    // live route decides even when its via node is gone.
    EXPECT_EQ(routeFor(b, "US 100 0007"), std::nullopt) << "a route through a killed node leads nowhere";
    (void)dest;
    // With true the table in memory is emptied after the save.
    ASSERT_TRUE(saveRoutes(b, true).ok());
    EXPECT_TRUE(b.routetab.empty());
}

TEST_F(RoutesTest, MailGoesDirectlyThroughItsRouteOrToEveryLocalSystem) {
    b.nettab.clear();
    // The slot can be read off the ID: slot 7 has US 100 1007 and slot 12 has US 100 1012.
    for (int slot = 0; slot < 13; ++slot) add("Node" + std::to_string(slot), "US 100 " + std::to_string(1000 + slot));
    for (int slot : {2, 4, 9}) {
        loadNode(b, slot);
        // Slot 4 is local and disabled at once, to show that mail for every local system is still
        // spooled for it.
        b.nodeBuf.nodeFlags |= NODE_LOCAL | (slot == 4 ? NODE_DISABLED : 0);
        saveNode(b, slot);
    }
    // The slot is killed and given to a new node, so the mail must follow the node that holds it
    // now.
    kill(9);
    add("Local again", "US 100 9999", NODE_LOCAL);  // takes slot 9
    ASSERT_TRUE(loadRoutes(b).ok());
    ASSERT_TRUE(addRoute(b, "US 100 1007", "US 100 1012").ok());

    ASSERT_TRUE(spoolNetMail(b, "Node3", MsgPointer{10, 0x0102}).ok());
    // Message number 10 takes four bytes, and 0x0102 follows as 02 01.
    EXPECT_EQ(readBytes("spool/3.ml"), (std::vector<uint8_t>{10, 0, 0, 0, 0x02, 0x01})) << "6 bytes, little-endian";
    EXPECT_TRUE(b.nettab[3].nodeFlags & NODE_MAIL_WAITING);

    ASSERT_TRUE(spoolNetMail(b, "node7", MsgPointer{11, 5}).ok());
    // Routed mail is named by two slots of three digits each, the via node first and then the
    // destination.
    EXPECT_EQ(pointers("spool/012007.rml"), (std::vector<MsgPointer>{{11, 5}})) << "via 12, destination 7";
    EXPECT_FALSE(fileExists("spool/7.ml"));
    EXPECT_TRUE(b.nettab[12].nodeFlags & NODE_ROUTED_MAIL_WAITING);
    // The waiting flag belongs to the node that will be called, which is the hub and not the
    // destination.
    EXPECT_FALSE(b.nettab[7].nodeFlags & NODE_MAIL_WAITING);
    loadNode(b, 12);
    EXPECT_TRUE(b.nodeBuf.nodeFlags & NODE_ROUTED_MAIL_WAITING) << "and in the node file";

    ASSERT_TRUE(spoolNetMail(b, "&l", MsgPointer{12, 6}).ok());
    for (int slot : {2, 4, 9}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(pointers(mailSpoolName(b, slot)), (std::vector<MsgPointer>{{12, 6}}))
            << "every local node in use, the disabled one too";
        EXPECT_TRUE(b.nettab[static_cast<size_t>(slot)].nodeFlags & NODE_MAIL_WAITING);
    }
    EXPECT_EQ(pointers("spool/3.ml").size(), 1u) << "not a long-distance node";

    Status unknown = spoolNetMail(b, "Node", MsgPointer{13, 7});
    EXPECT_FALSE(unknown.ok()) << "a part of a name is no destination";
    EXPECT_FALSE(spoolNetMail(b, "Nowhere", MsgPointer{13, 7}).ok());
}

TEST_F(RoutesTest, KillingANodeRemovesEverySpoolFileOfItsSlotAndNoOther) {
    for (int slot = 0; slot < 4; ++slot) add("Node" + std::to_string(slot), "US 100 " + std::to_string(1000 + slot));
    // A node's own files carry its slot without padding. A .rml file belongs to slot 2 when either
    // half of its name is 002, whether as via or as destination.
    const std::vector<std::string> ofTwo = {"spool/2.ml",       "spool/2.rfl",      "spool/2.sfl",
                                            "spool/000002.rml", "spool/002003.rml", "spool/003002.rml"};
    // These hold a digit 2 or a neighbouring slot, so matching on part of a number would remove
    // too much: 22.ml belongs to slot 22 and 020003.rml to slots 20 and 3.
    const std::vector<std::string> others = {"spool/1.ml", "spool/3.sfl", "spool/001003.rml", "spool/22.ml",
                                             "spool/020003.rml"};
    for (const auto& n : ofTwo) writeBytes(n, {1, 2, 3});
    for (const auto& n : others) writeBytes(n, {1, 2, 3});
    ASSERT_TRUE(removeSpoolFiles(b, 2).ok());
    for (const auto& n : ofTwo) EXPECT_FALSE(fileExists(n)) << n;
    for (const auto& n : others) EXPECT_TRUE(fileExists(n)) << n;
    EXPECT_TRUE(removeSpoolFiles(b, 2).ok()) << "nothing left to remove is no error";
    ASSERT_EQ(::mkdir("spool/1.rfl", 0700), 0);  // a directory that holds a file cannot be removed as a file
    writeBytes("spool/1.rfl/x", {1});
    Status stuck = removeSpoolFiles(b, 1);
    EXPECT_FALSE(stuck.ok());
    EXPECT_NE(stuck.message().find("spool/1.rfl"), std::string::npos) << stuck.message();
}

TEST_F(RoutesTest, ARecordThatDoesNotFitIsTakenBackOut) {
    // One record is already there, so the append must add 6 bytes to it and give 12, not replace
    // it.
    writeBytes("spool/0.ml", {1, 2, 3, 4, 5, 6});
    std::array<uint8_t, 6> rec{7, 7, 7, 7, 7, 7};
    ASSERT_TRUE(appendSpoolRecord(b, "spool/0.ml", rec).ok());
    EXPECT_EQ(readBytes("spool/0.ml").size(), 12u);
    // The directory is not there, and appending does not make it.
    Status missing = appendSpoolRecord(b, "nospool/0.ml", rec);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("nospool/0.ml"), std::string::npos) << missing.message();
    // On Linux /dev/full can be opened, but writing to it fails for lack of space, which stands
    // for a full disk without filling one.
    ASSERT_EQ(::symlink("/dev/full", "spool/1.ml"), 0);
    Status full = appendSpoolRecord(b, "spool/1.ml", rec);
    EXPECT_FALSE(full.ok()) << "a full disk";
    EXPECT_NE(full.message().find("spool/1.ml"), std::string::npos) << full.message();
}

}  // namespace vlmr
