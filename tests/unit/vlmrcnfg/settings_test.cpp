// Reading vlmrcnfg.sys: every setting has a default, the shipped commented file says exactly the
// defaults, and a bad line is reported with its number.
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tools/vlmrcnfg/settings.h"

namespace vlmr {

namespace {

// Parses text that should be accepted. ADD_FAILURE records an error and goes on, whereas ASSERT
// would not compile in a function that returns a value. "m" stands in for the file name and begins
// each error message.
BoardSettings parseOk(const std::string& text) {
    BoardSettings s;
    Status parsed = parseSettings(text, "m", s);
    if (!parsed.ok()) ADD_FAILURE() << parsed.message();
    return s;
}

// The settings are dropped, since these callers need just the status.
Status parseBad(const std::string& text) {
    BoardSettings s;
    return parseSettings(text, "m", s);
}

}  // namespace

TEST(Settings, AnEmptyFileGivesAWorkingBoard) {
    BoardSettings s = parseOk("");
    EXPECT_EQ(s.cfg.systemName, "A Vellmor Board");
    EXPECT_EQ(s.cfg.logSlots, 100);
    EXPECT_EQ(s.cfg.roomSlots, 50);
    EXPECT_EQ(s.cfg.baseRoomName, "Lobby");
    EXPECT_EQ(s.cfg.helpDir, "help");
    // Compared for equality, so any further flag that was on by default would fail here.
    EXPECT_EQ(s.cfg.flags, CFG_CALLLOG | CFG_OPEN);
    EXPECT_EQ(s.cfg.flags2, CFG2_SPEEDFROMRESULT);
    EXPECT_EQ(s.cfg.callLogSize, 500);
    EXPECT_EQ(s.modcfg.answerString, "ATA\r");
    EXPECT_EQ(s.modcfg.ringString, "RING");
    // Rates are kept in tens: 38400 becomes 3840.
    EXPECT_EQ(s.modcfg.portRate10, 3840);
    EXPECT_EQ(s.modcfg.idleTimeout, 3000);
    // 50 tenths, so five seconds when the file says nothing.
    EXPECT_EQ(s.modcfg.readyWaitTenths(), 50);
    EXPECT_EQ(s.modcfg.resultCodes[8].text, "CONNECT 38400");
    EXPECT_EQ(s.modcfg.resultCodes[8].rate10, 3840);
    EXPECT_EQ(s.modcfg.resultCodes[8].speedIndex, 11);
    // The default list fills entries 0 to 8; an empty text marks the first unused one.
    EXPECT_EQ(s.modcfg.resultCodes[9].text, "");
    EXPECT_EQ(s.netBlock.netPollCount, 0);
    EXPECT_EQ(s.cfg.eventCount, 0);
    EXPECT_EQ(s.messageRingSectors, 2048u);
}

TEST(Settings, TheShippedFileStatesTheDefaults) {
    // Read from the source tree, so an edit to the shipped file or to the built-in defaults that
    // is not made in both places fails here.
    BoardSettings shipped = parseOk(readText(sourceDir() + "/skel/vlmrcnfg.sys"));
    BoardSettings defaults = parseOk("");
    // Beyond the defaults (no doors), the shipped file gives the door that comes with the board.
    ASSERT_EQ(shipped.doors.size(), 1u);
    EXPECT_EQ(shipped.doors[0].name, "The Wall");
    EXPECT_EQ(shipped.cfg.doorCount, 1);
    EXPECT_EQ(defaults.cfg.doorCount, 0);
    // The door is the one intended difference, so its count is cleared before the encoded records
    // are compared.
    shipped.cfg.doorCount = 0;
    // Comparing the encoded bytes covers every field the record stores at once, including fields
    // added later.
    EXPECT_EQ(shipped.cfg.encode(), defaults.cfg.encode());
    EXPECT_EQ(shipped.modcfg.encode(), defaults.modcfg.encode());
    EXPECT_EQ(shipped.netBlock.encode(), defaults.netBlock.encode());
    // These values are held outside the three records, so the comparisons above do not cover them.
    EXPECT_EQ(shipped.dszPath, defaults.dszPath);
    EXPECT_EQ(shipped.messageRingSectors, defaults.messageRingSectors);
    EXPECT_EQ(shipped.mailRingSectors, defaults.mailRingSectors);
    std::string text = readText(sourceDir() + "/skel/vlmrcnfg.sys");
    // A plain search of the text, so a name counts as explained even if it stands in a comment.
    for (const std::string& name : settingNames())
        EXPECT_NE(text.find(name), std::string::npos) << name << " is not explained in the shipped file";
}

TEST(Settings, ValuesOfEveryKind) {
    // One text mixes the forms a line may take: a name in capitals, a bare value with a space, a
    // hash and escaped quotes inside a string, hex numbers, and a line ending in a carriage
    // return.
    BoardSettings s = parseOk(
        "# a comment\n"
        "systemName = \"The #1 \\\"Board\\\"\"   # comment after a string with a hash inside\n"
        "SYSOPNAME = Sam Smith\n"
        "logSlots = 0x20\r\n"
        "chatOff = yes\n"
        "openBoard = off\n"
        "answerString = \"ATA\\x0D\"\n"
        "portRate = 19200\n"
        "anytimeNetStart = 02:30\n"
        "resultCode = \"CONNECT 2400/ARQ\", 2400, 2\n"
        "resultCode = \"CONNECT 9600\", 9600, 5\n"
        "poll = 0x7F, 60, 0, 1440, 0x03\n"
        "event = 0x02, 0x7F, 04:00, 0, 0, 0, \"\", \"\", \"nightly exit\"\n"
        "networkOn = yes\n"
        "transferReadyWait = 0\n");
    EXPECT_EQ(s.cfg.systemName, "The #1 \"Board\"");
    EXPECT_EQ(s.cfg.sysopName, "Sam Smith");
    EXPECT_EQ(s.cfg.logSlots, 32);
    // The mask looks at two bits alone: chatOff sets one, and openBoard = off has to clear the
    // other, which is on by default.
    EXPECT_EQ(s.cfg.flags & (CFG_CHATOFF | CFG_OPEN), CFG_CHATOFF);
    EXPECT_EQ(s.modcfg.answerString, "ATA\r");
    EXPECT_EQ(s.modcfg.portRate10, 1920);
    // Times of day become minutes after midnight: 02:30 is 2 * 60 + 30 = 150.
    EXPECT_EQ(s.cfg.anytimeNetStart, 150);
    EXPECT_EQ(s.modcfg.resultCodes[0].text, "CONNECT 2400/ARQ") << "given result codes replace the defaults";
    EXPECT_EQ(s.modcfg.resultCodes[1].rate10, 960);
    // Two codes were given and the third entry is empty, so nothing of the longer default list is
    // left behind them.
    EXPECT_EQ(s.modcfg.resultCodes[2].text, "");
    EXPECT_EQ(s.netBlock.netPollCount, 1);
    // 3000 is not among the five values of the poll line; the parser supplies it as the starting
    // value.
    EXPECT_EQ(s.netBlock.netPollTable[0].lastRun, 3000);
    // 1440 is 24 * 60, so a window may run to the very end of the day.
    EXPECT_EQ(s.netBlock.netPollTable[0].windowEnd, 1440);
    EXPECT_EQ(s.netBlock.netFlags, NET_ON);
    EXPECT_EQ(s.modcfg.readyWaitTenths(), 0);
    // A wait of zero is stored as a marker of its own and read back as 0, as the line above
    // checks. The marker takes one byte value out of use, which is why 255 is refused as a wait.
    EXPECT_EQ(s.modcfg.encode()[0x5CF], ModCfgRecord::kNoReadyWait);
    ASSERT_EQ(s.events.size(), 1u);
    // The count comes from the number of event lines; no setting in the text gives it.
    EXPECT_EQ(s.cfg.eventCount, 1);
    EXPECT_EQ(s.events[0].time, 240);
    EXPECT_EQ(s.eventDetails[0].name, "nightly exit");
    std::vector<uint8_t> detail = s.eventDetails[0].encode();
    ASSERT_EQ(detail.size(), 260u);
    // The name starts at byte 196 of the 260-byte detail record, so this pins its place in the
    // file format.
    EXPECT_EQ(detail[196], 'n');
}

// Door lines make the door table in their order; the count follows them.
TEST(Settings, DoorLinesMakeTheDoorTable) {
    // A doorCount of 0 is accepted beside two doors, while any other count that disagrees with the
    // door lines is an error. Commas part the values, so "Disk space" needs no quotes, and the
    // directory at the end may be left out.
    BoardSettings s = parseOk(
        "doorCount = 0\n"  // what older files say
        "door = \"The Wall\", 0x08, \"python3\", \"wall.py $;door32.sys\", \"doors/wall\"\n"
        "door = Disk space, 0x0C, df, -h\n");
    ASSERT_EQ(s.doors.size(), 2u);
    EXPECT_EQ(s.cfg.doorCount, 2);
    EXPECT_EQ(s.doors[0].name, "The Wall");
    EXPECT_EQ(s.doors[0].flags, 0x08);
    EXPECT_EQ(s.doors[0].program, "python3");
    // The dollar sign and the semicolon come through unchanged; the parser gives them no meaning
    // inside a string.
    EXPECT_EQ(s.doors[0].arguments, "wall.py $;door32.sys");
    EXPECT_EQ(s.doors[0].directory, "doors/wall");
    EXPECT_EQ(s.doors[1].name, "Disk space");
    EXPECT_EQ(s.doors[1].directory, "") << "no directory: the board's own";
    EXPECT_EQ(parseOk("").cfg.doorCount, 0);
}

TEST(Settings, BadLinesAreReportedWithTheirNumbers) {
    struct Case {
        std::string text;
        int line;
        std::string says;
    };
    std::vector<Case> cases = {
        {"systemName = \"x\"\nnot a setting line\n", 2, "name = value"},
        {"\n\nlogSlots = many\n", 3, "not a number"},
        {"logSlots = 0\n", 1, "out of range"},
        {"logSlots = 20000\n", 1, "out of range"},
        {"roomSlots = 129\n", 1, "out of range"},
        {"frobnicate = 3\n", 1, "unknown setting"},
        {"sysopName = \"a name that is far too long\"\n", 1, "longer than 19"},
        {"systemName = \"open\n", 1, "closing quote"},
        {"chatOff = maybe\n", 1, "yes or no"},
        {"logSlots = 10\nlogSlots = 20\n", 2, "already set on line 1"},
        {"resultCode = \"CONNECT\", 300\n", 1, "3 values"},
        {"portRate = 2405\n", 1, "multiple of 10"},
        {"answerString = \"A\\q\"\n", 1, "unknown escape"},
        {"anytimeNetStart = 25:00\n", 1, "not a number"},
        {"event = 1, 2, 3\n", 1, "expects flags"},
        // an external event may not end the board with the crash's exit code, nor run no program
        {"\nevent = 0x04, 0x7F, 04:00, 0, 2, 0, \"\", \"\", \"two\"\n", 2, "exit code 2"},
        {"event = 0x24, 0x7F, 04:00, 0, 0, 0, \"\", \"\", \"none\"\n", 1, "names none"},
        {"event = 0x40, 0x7F, 04:00, 0, 0, 0, \"\", \"\", \"marks\"\n", 1, "out of range"},
        {"transferReadyWait = 255\n", 1, "out of range"},  // 255 tenths would read as none
        {"door = Wall, 8, wall\n", 1, "expects name, flags"},
        {"door = \"\", 8, wall, \"\"\n", 1, "needs its name"},
        {"door = Wall, 8, \"\", \"\"\n", 1, "needs its program"},
        {"door = Wall, 0x100, wall, \"\"\n", 1, "out of range"},
        {"door = A name far too long for it, 8, wall, \"\"\n", 1, "longer than 19"},
        {"door = Wall, 8, wall, \"\"\ndoorCount = 2\n", 2, "doorCount is 2, but 1 door lines"},
    };
    for (const Case& c : cases) {
        Status parsed = parseBad(c.text);
        const std::string& message = parsed.message();
        ASSERT_FALSE(parsed.ok()) << c.text;
        // A second error would add a line to the message, so this also catches one mistake being
        // reported twice.
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.text << ": one bad line, one error: " << message;
        EXPECT_TRUE(message.starts_with("m:" + std::to_string(c.line) + ": ")) << c.text << " -> " << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.text << " -> " << message;
    }
}

}  // namespace vlmr
