// Entering, reading and addressing messages as a caller on a real socket-pair line does: the editor's
// keys, limits and hold file, uploads, the read commands and the prompt after each message, the aides'
// delete, the Mail room, every kind of recipient, a ring that wraps and a ring written by hand.
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "commands/entermessage.h"
#include "commands/messageeditor.h"
#include "commands/readmessages.h"
#include "commands/recipient.h"
#include "core/board.h"
#include "core/dates.h"
#include "formats/heldmessage.h"
#include "formats/noderecord.h"
#include "msgs/mailgroups.h"
#include "msgs/msglist.h"
#include "msgs/msgread.h"
#include "msgs/showmessage.h"
#include "posting/commit.h"
#include "posting/delivery.h"
#include "term/carrier.h"
#include "tests/support/messageboard.h"

namespace vlmr {

namespace {

bool contains(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }
// The search resumes one character after the last hit, so overlapping matches count too: "aa"
// occurs twice in "aaa". The callers look for single bytes or whole phrases, where this makes no
// difference.
size_t count(const std::string& hay, std::string_view needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// Every test starts with a board of its own on which Ann is logged in. The tests drive the board's
// functions directly and then judge three things: what was sent down the line, what b.call holds
// afterwards, and what the data files hold when read back through room(), user(), header() and
// findMessage().
class MessagesTest : public ::testing::Test, protected MessageBoard {
protected:
    // Ann's slot in the user log, set by SetUp. Tests that switch callers use it to log her in
    // again or to read her stored record.
    int ann = -1;

    void SetUp() override {
        ann = addUser("Ann");
        logIn(ann);
    }

    // The caller types `keys` while `boardSide` runs; returns what the board sent.
    std::string typed(const std::string& keys, const std::function<void()>& boardSide) {
        line.send(keys);
        return line.receivedDuring(boardSide);
    }

    // Posts `text` as the caller in the current room without the editor.
    MsgPointer post(const std::string& text, const std::string& recipient = "", MailAddressee to = {}) {
        // Starts from an empty record because curMsg is shared by reading, editing and storing:
        // fields left by the last message read, such as a network destination, would otherwise be
        // stored with the new one.
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = b.call.curUser.userName;
        b.call.curMsg.msgText = text;
        b.call.curMsg.recipient = recipient;
        EXPECT_TRUE(storeMessage(b, to));
        // The base is that of the current room, so the number is right for mail as well as for
        // room messages. The message just stored has the highest number. The sector is left at 0,
        // so the result is good for its number only; a test that needs the real place takes it
        // from the room's list.
        MsgBaseHeader h = header(currentBase(b));
        return MsgPointer{h.highestMsgNo, 0};
    }

    // A slot with message number 0 is empty and is left out; the rest keep their order. New
    // messages enter at the end of the list, so back() of the result is the newest one.
    std::vector<MsgPointer> liveList(const RoomRecord& r) {
        std::vector<MsgPointer> out;
        for (size_t i = 0; i < listSlots(r); ++i)
            if (r.msgList[i].msgNo != 0) out.push_back(r.msgList[i]);
        return out;
    }

    // findMessage answers with the number it found, and any other number than the one asked for
    // means the message is no longer there. As a side effect curMsg is replaced by the message
    // read, which some tests use to check its other fields afterwards.
    std::string textOf(MsgBase base, MsgPointer p) {
        if (findMessage(b, base, p.sector, p.msgNo) != p.msgNo) return "<gone>";
        return b.call.curMsg.msgText;
    }
};

}  // namespace

// What the board shows when the caller may type: the editor's header line, the entry menu, a yes/no.
const std::string kHeader = "from Ann\r", kMenu = "Entry cmd: ", kYesNo = "(Y/N): ";

// Each case runs the editor once on an empty message and checks both the result and the text left
// in curMsg. The two are separate: an abort or a blank message gives Nothing, yet the typed text
// is still in curMsg.
TEST_F(MessagesTest, EditorKeysAndWhatTheyLeave) {
    struct Case {
        // Pairs of what the board must show and what the caller then types. An empty answer only
        // waits for the words and types nothing.
        std::vector<PairLine::Step> steps;
        // Block mode. An empty line then no longer ends the typing but is stored, and Escape ends
        // it without the abort question, so "abc", Enter, Enter, Escape leaves "abc\n\n".
        bool escapeEnds;
        EditResult result;
        std::string text;
    };
    // Ctrl-W (17h) takes back a word and Ctrl-U (15h) goes back to the end of the sentence before,
    // so "First. second part" becomes "First."; neither crosses a line start. Replace ignores
    // case, and Insert puts a line feed and a blank before the text it finds. The string with a
    // NUL is given its length of 9, or it would end at the NUL. Literals are split after some hex
    // escapes because a following "c" would be read as another hex digit.
    std::vector<Case> cases = {
        {{{kHeader, "hello\r\r"}, {kMenu, "s"}}, false, EditResult::Save, "hello\n"},
        // an empty first line ends the typing at once, and blanks only are not saved
        {{{kHeader, "\r\r"}, {kMenu, "s"}}, false, EditResult::Nothing, "\n"},
        {{{kHeader, "   \r\r"}, {kMenu, "s"}}, false, EditResult::Nothing, "   \n"},
        {{{kHeader,
           "ab\r\x08\x08"
           "c\r\r"},
          {kMenu, "s"}},
         false,
         EditResult::Save,
         "ab\nc\n"},  // BS stops at LF
        {{{kHeader, "one two\x17three\r\r"}, {kMenu, "s"}}, false, EditResult::Save, "one three\n"},
        {{{kHeader,
           "ab\r\x17\x15"
           "c\r\r"},
          {kMenu, "s"}},
         false,
         EditResult::Save,
         "ab\nc\n"},  // at a line start
        {{{kHeader,
           "First. second part\x15"
           "Again\r\r"},
          {kMenu, "s"}},
         false,
         EditResult::Save,
         "First.Again\n"},
        // NUL, FFh and a control character are dropped, an 8-bit letter kept
        {{{kHeader, std::string("a\0b\xff"
                                "c\xe9\x01\r\r",
                                9)},
          {kMenu, "s"}},
         false,
         EditResult::Save,
         "abc\xe9\n"},
        {{{kHeader, "abc\x1b"}, {kYesNo, "y"}}, false, EditResult::Nothing, "abc"},  // Escape asks Abort
        {{{kHeader, "abc\x1b"}, {kYesNo, "nd\r\r"}, {kMenu, "s"}}, false, EditResult::Save, "abcd\n"},
        {{{kHeader, "abc\r\r\x1b"}, {kMenu, "s"}}, true, EditResult::Save, "abc\n\n"},  // block mode: Escape ends
        {{{kHeader, "abc\r\r"}, {kMenu, "a"}, {kYesNo, "y"}}, false, EditResult::Nothing, "abc\n"},
        {{{kHeader, "abc\r\r"}, {kMenu, "a"}, {kYesNo, "n"}, {kMenu, "c"}, {"Continue", "d\r\r"}, {kMenu, "s"}},
         false,
         EditResult::Save,
         "abc\nd\n"},
        {{{kHeader, "hello world\r\r"},
          {kMenu, "r"},
          {"Enter string", "WORLD\r"},
          {"Enter replacement", "there\r"},
          {kMenu, "s"}},
         false,
         EditResult::Save,
         "hello there\n"},
        {{{kHeader, "hello\r\r"}, {kMenu, "r"}, {"Enter string", "zzz\r"}, {"not found.", ""}, {kMenu, "s"}},
         false,
         EditResult::Save,
         "hello\n"},
        {{{kHeader, "one two\r\r"}, {kMenu, "itwo\r"}, {kMenu, "s"}}, false, EditResult::Save, "one \n two\n"},
        {{{kHeader, "one two\r\r"}, {kMenu, "p"}, {kMenu, "s"}}, false, EditResult::Save, "one two\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps[0].second);
        // The editor goes on from whatever text curMsg already holds, so it must be emptied
        // between cases. The author is needed too: the first step waits for the header line "from
        // Ann".
        b.call.curMsg = MessageRecord{};
        b.call.curMsg.author = "Ann";
        EditResult r = EditResult::Nothing;
        std::string out = talk(c.steps, [&] { r = editMessage(b, c.escapeEnds); });
        EXPECT_EQ(r, c.result) << out;
        EXPECT_EQ(b.call.curMsg.msgText, c.text) << out;
    }
}

TEST_F(MessagesTest, AnOverLongLineWrapsOnTheScreenAndIsStoredAsTyped) {
    b.call.curMsg = MessageRecord{};
    b.call.curMsg.author = "Ann";
    std::string typedLine;
    // word0 to word9 take 6 characters each with their blank and word10 to word29 take 7, so 60 +
    // 140 = 200 characters come before the long word, and no Enter is typed between them.
    for (int i = 0; i < 30; ++i) typedLine += "word" + std::to_string(i) + " ";
    std::string longWord(120, 'z');  // wider than the screen: broken where it stands
    std::string out = talk({{kHeader, typedLine + longWord + "\r\r"}, {kMenu, "s"}},
                           [&] { EXPECT_EQ(editMessage(b, false), EditResult::Save); });
    // The wrap belongs to the screen only: the stored text has the one line feed that Enter gave
    // and none where the screen broke the line.
    EXPECT_EQ(b.call.curMsg.msgText, typedLine + longWord + "\n");
    // The screen as a terminal shows it: the word that reached the edge was taken back (backspace,
    // blank, backspace) and shown again at the start of the next line; no line is wider than 79.
    std::vector<std::string> screen(1);
    // The cursor's column. A backspace moves it left without erasing, so the blank that follows
    // overwrites the letter, just as on a terminal. Without this replay, a word that was taken
    // back would be counted on both lines.
    size_t col = 0;
    for (char c : out.substr(out.find(kHeader) + kHeader.size())) {
        if (c == '\r') {
            screen.emplace_back();
            col = 0;
        } else if (c == '\b') {
            col = col > 0 ? col - 1 : 0;
        } else if (c != '\n') {
            std::string& l = screen.back();
            // Fills the line with blanks up to the cursor, so that the write below stays inside
            // the string.
            if (l.size() <= col) l.resize(col + 1, ' ');
            l[col++] = c;
        }
    }
    std::vector<std::string> lines;
    // Trailing blanks are what is left of words taken back at the edge. They go before the lengths
    // are checked, and lines left empty are not counted.
    for (std::string l : screen) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        if (!l.empty()) lines.push_back(l);
    }
    // The typed text has 320 characters and three lines of 79 hold only 237, so it needs at least
    // four lines. The entry menu shown after the text may add more.
    ASSERT_GE(lines.size(), 4u) << out;
    for (const std::string& l : lines) EXPECT_LT(l.size(), 80u) << l;
    EXPECT_EQ(lines[1].substr(0, 4), "word") << lines[1];
    // Each word ends in a digit, so a first line that ended in 'd' would have parted "word" from
    // its number.
    EXPECT_NE(lines[0].back(), 'd') << "no word cut in two: " << lines[0];
}

TEST_F(MessagesTest, ReplaceAndInsertActOnlyOnTheTextTypedInThisRun) {
    b.call.curMsg = MessageRecord{};
    b.call.curMsg.author = "Ann";
    // Text that was in the message before the editor started. It contains the word searched for
    // below, so Replace would find it if it looked further back than this run's typing, which is
    // only "mine".
    b.call.curMsg.msgText = "quoted word\n";
    std::string out =
        talk({{kHeader, "mine\r\r"}, {kMenu, "r"}, {"Enter string", "word\r"}, {"not found.", ""}, {kMenu, "s"}},
             [&] { editMessage(b, false); });
    EXPECT_EQ(b.call.curMsg.msgText, "quoted word\nmine\n");
    EXPECT_TRUE(contains(out, "That text was not found.")) << out;
}

// 8101 letters and " END" make 8105 characters, and with room for 86 more the last 14 of the 100
// typed are refused. No Enter is typed: the editor must leave the typing for the entry menu by
// itself once the message is full.
TEST_F(MessagesTest, TheBellOnceAndTheCapacity) {
    b.call.curMsg = MessageRecord{};
    b.call.curMsg.author = "Ann";
    b.call.curMsg.msgText = std::string(8101, 'x') + " END";  // a text taken up again: capacity 86
    std::string out = talk({{"END\r", std::string(100, 'y')}, {kMenu, "s"}},
                           [&] { EXPECT_EQ(editMessage(b, false), EditResult::Save); });
    EXPECT_EQ(b.call.curMsg.msgText.size(), kMsgTextMax);
    EXPECT_EQ(count(out, "\x07"), 1u);
    // On failure only the end of the output is printed, as the old text of over 8000 characters is
    // shown first.
    EXPECT_TRUE(contains(out, "Your message is full.")) << out.substr(out.size() - 200);
}

// Follows one message through the hold file: set aside, protected against a second hold, taken up
// again and stored. The steps build on each other, so their order matters.
TEST_F(MessagesTest, HoldingAMessageAndTakingItUp) {
    b.holdFileName = "hold.000";
    b.call.curMsg = MessageRecord{};
    b.call.curMsg.author = "Ann";
    b.call.heldNetFlag = true;
    std::string out =
        talk({{kHeader, "put aside\r\r"}, {kMenu, "h"}}, [&] { EXPECT_EQ(editMessage(b, false), EditResult::Held); });
    EXPECT_TRUE(b.call.messageHeld);
    EXPECT_TRUE(b.call.curMsg.msgText.empty());
    std::vector<uint8_t> bytes = readBytes("hold.000");
    // The file is one record of fixed size, whatever the length of the text. The text and the
    // author are looked up at their offsets, and only as many bytes are compared as were put in:
    // 10 for "put aside" with its line feed.
    ASSERT_EQ(bytes.size(), HeldMessage::kSize);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[HeldMessage::kText]), 10), "put aside\n");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[HeldMessage::kAuthor]), 3), "Ann");

    // A second hold is refused; the first stays.
    b.call.curMsg = MessageRecord{};
    b.call.curMsg.author = "Ann";
    out = talk({{kHeader, "other\r\r"}, {kMenu, "h"}, {"on hold.", ""}, {kMenu, "a"}, {kYesNo, "y"}},
               [&] { EXPECT_EQ(editMessage(b, false), EditResult::Nothing); });
    EXPECT_TRUE(contains(out, "A message is already on hold.")) << out;
    // Compares the whole file with the bytes read after the first hold, so a refused hold that
    // still touched any part of the record would show here.
    EXPECT_EQ(readBytes("hold.000"), bytes);

    // Enter Held message takes it up in the editor, to be finished and saved.
    out = talk({{"put aside \r", " and done\r\r"}, {kMenu, "s"}}, [&] { messageEnterCommand(b, 45); });
    // Saving the message ends the hold, which is why the same command, given again below, finds
    // nothing to take up.
    EXPECT_FALSE(b.call.messageHeld);
    std::vector<MsgPointer> live = liveList(room(LOBBY));
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(textOf(MsgBase::Msg, live[0]), "put aside\n and done\n");
    out = talk({}, [&] { messageEnterCommand(b, 45); });
    EXPECT_TRUE(contains(out, "There is no held message.")) << out;
}

TEST_F(MessagesTest, AHoldFileThatCannotBeWrittenKeepsTheMessageInTheEditor) {
    // The directory does not exist, so the file cannot be created. The caller must get the entry
    // menu again with the text still in curMsg; had it been emptied as after a hold that worked,
    // the save that follows would have nothing to store.
    b.holdFileName = "no-such-dir/hold.000";
    b.call.curMsg = MessageRecord{};
    b.call.curMsg.author = "Ann";
    std::string out = talk({{kHeader, "keep me\r\r"}, {kMenu, "h"}, {"no go on", ""}, {kMenu, "s"}},
                           [&] { EXPECT_EQ(editMessage(b, false), EditResult::Save); });
    EXPECT_TRUE(contains(out, "Sorry, no go on no-such-dir/hold.000")) << out;
    EXPECT_FALSE(b.call.messageHeld);
    EXPECT_EQ(b.call.curMsg.msgText, "keep me\n");
}

TEST_F(MessagesTest, AnAsciiUploadStopsAtCtrlZAndAtItsLimit) {
    struct Case {
        std::string sent;
        std::string stored;
    };
    // The first character of each entry answers the yes/no question and the rest is the upload. CR
    // LF is stored as one line feed. The 9000 letters have no Ctrl-Z, so only the limit can end
    // that upload. Of an escape sequence just the control character goes: ESC ]0;owned BEL is
    // stored as "]0;owned". The entry with a NUL needs its length, 7, spelled out.
    std::vector<Case> cases = {
        {"yline one\r\nline two\x1a"
         "after",
         "line one\nline two"},
        {"y" + std::string(9000, 'x'), std::string(kUploadMax, 'x')},
        {std::string("ya\0b\xff"
                     "c\x1a",
                     7),
         "abc"},
        // what the line editor would not store: escape sequences that reset a reader's terminal or set
        // its title, tabs, backspaces, bells
        {"ya\x1b"
         "c\x1b]0;owned\x07 b\tc\x08\x7f"
         "d\r\ne\x1a",
         "ac]0;owned bcd\ne"},
    };
    for (const Case& c : cases) {
        b.call.curMsg = MessageRecord{};
        // The upload is sent only after the board has echoed "Yes", so the answer and the text
        // reach two different readers: the question and the upload.
        talk({{kYesNo, c.sent.substr(0, 1)}, {"Yes", c.sent.substr(1)}},
             [&] { EXPECT_TRUE(enterMessage(b, EntryMode::Ascii, false, false)); });
        std::vector<MsgPointer> live = liveList(room(LOBBY));
        ASSERT_FALSE(live.empty());
        EXPECT_EQ(textOf(MsgBase::Msg, live.back()), c.stored);
        // what the caller sent after the end of the text is not left for the next prompt
        uint8_t rest[64];
        // Surplus bytes can wait in two places, already read into the type-ahead or still on the
        // line, and both must be empty. Otherwise the rest of the 9000 letters would answer the
        // prompts that come next.
        EXPECT_TRUE(b.term.typeAhead.empty()) << c.stored.size();
        EXPECT_EQ(b.line->readBlock(rest), 0u) << c.stored.size();
        line.received();
    }
}

// Text that comes in by other ways than the editor's keys holds only what the editor would store: a
// message from a file, and a text put together by the board (a notice naming an uploaded file).
TEST_F(MessagesTest, EveryOtherWayInKeepsOnlyWhatTheLineEditorStores) {
    b.call.curUser.userFlags |= USER_SYSOP;
    const std::string hostile =
        "one\x1b[2J\x1b]2;title\x07\ttwo\r\nthree\x9b"
        "1m\n";
    // ESC, BEL, tab and CR are gone, while the line feeds and the byte 9Bh stay, as 8-bit
    // characters are kept. The literal is split after 9b because the "1" behind it would count as
    // part of the hex number.
    const std::string kept =
        "one[2J]2;titletwo\nthree\x9b"
        "1m\n";
    writeBytes("message.txt", std::vector<uint8_t>(hostile.begin(), hostile.end()));
    b.call.curMsg = MessageRecord{};
    talk({{"Filespec: ", "message.txt\r"}}, [&] { EXPECT_TRUE(enterMessage(b, EntryMode::File, false, false)); });
    EXPECT_EQ(textOf(MsgBase::Msg, liveList(room(LOBBY)).back()), kept);

    // Same text, but handed straight to storeMessage with no editor or file reader before it, so
    // here the filtering must happen in the storing itself.
    post(hostile);
    EXPECT_EQ(textOf(MsgBase::Msg, liveList(room(LOBBY)).back()), kept);
    b.call.curMsg = MessageRecord{};
    b.call.curMsg.author = "Ann\x1b[5m";
    b.call.curMsg.msgText = "hi";
    MailAddressee nobody;
    ASSERT_TRUE(storeMessage(b, nobody));
    EXPECT_EQ(textOf(MsgBase::Msg, liveList(room(LOBBY)).back()), "hi");
    // textOf in the line above has just read the message back into curMsg, so this is the stored
    // author, not the one set before storing.
    EXPECT_EQ(b.call.curMsg.author, "Ann[5m") << "as read back from the ring";
}

TEST_F(MessagesTest, LastFewMessagesReadsFiveOrEveryListSlot) {
    addRoom(3, "Ten", 0, 64);
    loadRoom(b, 3);
    for (int i = 1; i <= 10; ++i) post("Message " + std::to_string(i) + ".");
    struct Case {
        std::string arg;
        int first;
    };
    // Fewer than five are never shown: no number and "2" both start at 6 of the 10 messages. "7"
    // starts at 10 - 7 + 1 = 4, and a number beyond the list shows all from 1.
    for (const Case& c : std::vector<Case>{{"", 6}, {"2", 6}, {"7", 4}, {"999", 1}}) {
        b.call.menuArg = c.arg;
        std::string out = talk({}, [&] { readMessages(b, ReadMode::Last, false); });
        // The full stop belongs to the search text: without it "Message 1" would also be found in
        // "Message 10".
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(contains(out, "Message " + std::to_string(i) + "."), i >= c.first) << c.arg << ": " << i;
    }
}

TEST_F(MessagesTest, NewMessagesWithTheirHeaderLineAndTheLastOldOne) {
    addRoom(3, "Chat");
    loadRoom(b, 3);
    post("Old one.");
    post("Old two.");
    // The room's age picks which of the caller's marks counts, here msgMark[1]; messages numbered
    // above that mark are new. With the mark at the highest number nothing is new.
    b.call.curUser.roomAge[3] = 1;
    b.call.curUser.msgMark[1] = header(MsgBase::Msg).highestMsgNo;
    std::string out = talk({}, [&] { readMessages(b, ReadMode::New, false); });
    EXPECT_FALSE(contains(out, "Old")) << out;
    int bob = addUser("Bob");
    logIn(bob);
    post("A new one.");
    logIn(ann);
    b.call.curUser.roomAge[3] = 1;
    // Set again because logging Ann in loads her record anew. Numbers 1 and 2 are the old
    // messages, so Bob's, number 3, is the only new one.
    b.call.curUser.msgMark[1] = 2;
    out = talk({}, [&] { readMessages(b, ReadMode::New, false); });
    // A header line not found gives npos, the largest value, and fails this comparison as well. A
    // text not found would pass it, hence the separate check below.
    EXPECT_LT(out.find("  14-Mar-26 12:00 from Bob"), out.find("A new one.")) << out;
    EXPECT_TRUE(contains(out, "A new one.")) << out;
    EXPECT_FALSE(contains(out, "Old two.")) << out;
    b.call.curUser.userFlags |= USER_LASTOLD;
    out = talk({}, [&] { readMessages(b, ReadMode::New, false); });
    EXPECT_LT(out.find("Old two."), out.find("A new one.")) << out;
    EXPECT_FALSE(contains(out, "Old one.")) << out;
}

// A message's text is laid out on a 40-column screen word by word, whether its words fit the line as
// they stand or not: a long word cut in parts of 149 characters, stored line feeds that join lines or
// start a paragraph, and what storing keeps of tabs, backspaces, form feeds and 0xFF.
TEST_F(MessagesTest, AMessagesTextIsLaidOutWordByWord) {
    // Lines hold at most 39 characters on the 40-column screen. The word of 160 is cut into 149
    // and 11: the first part fills three lines of 39 and one of 32 (117 + 32 = 149), and the other
    // 11 start a new line that " end." can still join. A line feed before a letter becomes a
    // blank; one before a blank starts a paragraph. The tab is dropped at storing, so the line
    // feed before it joins the lines.
    struct Case {
        const char* what;
        std::string text;
        std::string shown;  // what follows the header line, up to the read's end
    } cases[] = {
        {"words that fit", "Short words that fit the line and more words after them, to wrap around twice.",
         " \r\n Short words that fit the line and \r\nmore words after them, to wrap around \r\ntwice.\r\n"},
        {"a long word", "A " + std::string(160, 'x') + " end.",
         " \r\n A \r\n" + std::string(39, 'x') + "\r\n" + std::string(39, 'x') + "\r\n" + std::string(39, 'x') +
             "\r\n" + std::string(32, 'x') + "\r\n" + std::string(11, 'x') + " end.\r\n"},
        {"line feeds", "One line\nand its next\n and a paragraph\n\tafter a tab.",
         " \r\n One line and its next \r\n and a paragraph after a tab.\r\n"},
        {"control characters", "Back\bspace, a form\ffeed, \xff blank.", " \r\n Backspace, a formfeed,  blank.\r\n"},
    };
    addRoom(3, "Chat");
    loadRoom(b, 3);
    b.call.curUser.screenWidth = 40;
    b.call.curUser.roomAge[3] = 1;
    for (const Case& c : cases) {
        post(c.text);
        // One below the highest number, so the read shows just the message posted in this round.
        b.call.curUser.msgMark[1] = header(MsgBase::Msg).highestMsgNo - 1;
        std::string out = talk({}, [&] { readMessages(b, ReadMode::New, false); });
        size_t from = out.find("from Ann");
        ASSERT_NE(from, std::string::npos) << out;
        // "from Ann" is 8 characters long; the expected text begins right after it, with the rest
        // of the header line.
        std::string shown = out.substr(from + 8);
        std::string escaped;
        for (unsigned char ch : shown)
            escaped += ch < 32 || ch > 126 ? fmt::format("\\x{:02x}", ch) : std::string(1, ch);
        EXPECT_EQ(shown, c.shown) << c.what << ": " << escaped;
    }
}

TEST_F(MessagesTest, MailIsReadAndRepliedToAndADeleteLooksAtTheSameSlotAgain) {
    int bob = addUser("Bob");
    loadRoom(b, MAIL);
    for (const char* t : {"First mail.", "Second mail.", "Third mail."}) post(t, "Bob", MailAddressee{user(bob), bob});
    logIn(bob);
    b.call.curUser.userFlags |= USER_EXPERT;
    loadRoom(b, MAIL);
    // In the Mail room the list comes from the caller's own mailbox, not from the room's record,
    // so it is built after loading the room.
    loadMailList(b);
    // Delete the first, then the second shows in its place; reply to it; next; next.
    const std::string msg = "Msg: ";
    // After the delete the second mail moves into the first one's slot. A reader that simply
    // stepped on would pass over it, so the counts below ask for each mail exactly once. The reply
    // is entered in the middle of the read, which must then go on where it was.
    std::string out = talk({{msg, "d"},
                            {msg, "r"},
                            {"from Bob to Ann\r", "Thanks for the second.\r\r"},
                            {kMenu, "s"},
                            {msg, "n"},
                            {msg, "n"}},
                           [&] { readMessages(b, ReadMode::New, false); });
    EXPECT_EQ(count(out, "First mail."), 1u) << out;
    EXPECT_EQ(count(out, "Second mail."), 1u) << out;
    EXPECT_EQ(count(out, "Third mail."), 1u) << out;
    EXPECT_TRUE(contains(out, " to Bob")) << out;
    UserRecord me = user(bob);
    // The entries close up: of mails 1, 2 and 3 the mailbox keeps 2 and 3, from its first place
    // on.
    EXPECT_EQ(me.mailNo[0], 2u) << "the deleted mail left the mailbox";
    EXPECT_EQ(me.mailNo[1], 3u);
    UserRecord a = user(ann);
    ASSERT_NE(a.mailNo[0], 0u) << "the reply reached Ann";
    EXPECT_EQ(textOf(MsgBase::Mail, mailboxEntry(a, 0)), "Thanks for the second.\n");
    loadMailList(b);
    EXPECT_EQ(b.call.roombuf.msgList[0].msgNo, 2u);
}

TEST_F(MessagesTest, ReverseReadingAfterAnAideDeleteShowsTheNextOlderMessage) {
    // The aide flag is for the delete, the other one for the prompt after each message that the
    // steps below wait for.
    b.call.curUser.userFlags |= USER_AIDE | USER_PROMPTEACH;
    addRoom(3, "Chat");
    loadRoom(b, 3);
    for (int i = 1; i <= 4; ++i) post("Number " + std::to_string(i) + ".");
    // At 4: Delete (the aide menu shows it again), d; then 3 follows; next through the rest.
    const std::string msg = "Msg: ";
    std::string out = talk({{msg, "D"}, {"p<U>rge? ", "d"}, {msg, "n"}, {msg, "n"}, {msg, "n"}},
                           [&] { readMessages(b, ReadMode::All, true); });
    // Once by the read and once more by the aide menu. The others appear once, so the delete
    // neither repeats nor skips a message when the list is read backwards.
    EXPECT_EQ(count(out, "Number 4."), 2u) << out;
    EXPECT_EQ(count(out, "Number 3."), 1u) << out;
    EXPECT_EQ(count(out, "Number 1."), 1u) << out;
    EXPECT_LT(out.find("Number 3."), out.find("Number 2.")) << out;
    std::vector<MsgPointer> live = liveList(room(3));
    EXPECT_EQ(live.size(), 3u);
    std::vector<MsgPointer> aide = liveList(room(AIDE));
    // The delete leaves two messages in the Aide room: a notice saying who deleted whose message,
    // then the message itself.
    ASSERT_EQ(aide.size(), 2u);
    EXPECT_EQ(textOf(MsgBase::Msg, aide[0]), "Following message from Ann deleted by Ann:");
    EXPECT_EQ(textOf(MsgBase::Msg, aide[1]), "Number 4.");
}

TEST_F(MessagesTest, ARingThatWrapsShowsExactlyTheSurvivingMessages) {
    addRoom(3, "Busy", 0, 256);
    loadRoom(b, 3);
    const int total = 3000;
    std::vector<MsgPointer> all;
    for (int i = 1; i <= total; ++i) {
        post("Message number " + std::to_string(i) + " says hello.");
        // Taken from the last slot of the loaded list, where the newest message stands with its
        // real sector, which post() does not return. all[i - 1] belongs to message i, so all[10]
        // is message 11.
        all.push_back(b.call.roombuf.msgList[listSlots(b.call.roombuf) - 1]);
    }
    const MsgBaseHeader h = header(MsgBase::Msg);
    ASSERT_EQ(h.highestMsgNo, static_cast<uint32_t>(total));
    ASSERT_GT(h.lowestMsgNo, 2000u) << "the ring of 80 sectors wrapped many times";

    // An overwritten message is reported, never shown.
    std::string out = talk({}, [&] { EXPECT_FALSE(showMessage(b, all[10].sector, all[10].msgNo)); });
    EXPECT_TRUE(contains(out, "Sorry, can't find message 11")) << out;
    EXPECT_TRUE(b.call.curMsg.msgText.empty());

    // New since the mark: exactly the surviving ones above it, in order.
    const uint32_t mark = h.lowestMsgNo + 20;
    b.call.curUser.roomAge[3] = 1;
    b.call.curUser.msgMark[1] = mark;
    out = talk({}, [&] { readMessages(b, ReadMode::New, false); });
    size_t at = 0;
    for (uint32_t n = 1; n <= static_cast<uint32_t>(total); ++n) {
        // " says" ends the number, so that message 300 is not mistaken for message 3000.
        std::string t = "Message number " + std::to_string(n) + " says";
        size_t here = out.find(t);
        if (n <= mark) {
            EXPECT_EQ(here, std::string::npos) << n;
        } else {
            ASSERT_NE(here, std::string::npos) << n;
            // Each text must stand further on in the output than the one before it, which checks
            // the order along with the presence.
            EXPECT_GT(here, at) << n;
            at = here;
        }
    }
    EXPECT_EQ(out.find("Sorry"), std::string::npos);
    // Message starts and field ends in the ring are FFh and NUL bytes. If a message running over a
    // sector's end or the ring's end were read wrongly, such bytes could reach the caller.
    for (unsigned char c : out) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST_F(MessagesTest, AMessageFileWrittenByHandIsShownAsItsBytesSay) {
    // Sector 0: an old message's tail, then message 7 at offset 20; message 8 has no text and 9 follows.
    using namespace std::string_literals;
    std::vector<uint8_t> ring(kRingStart + kMsgSectorSize * 80, 0);
    // A message is FFh, its number as decimal text, then fields of one letter and a text, each
    // ended by NUL. The s suffix keeps the NULs inside the strings; a plain literal would stop at
    // the first. "\xff" stands apart so that the digit after it is not read as part of the hex
    // number.
    const std::string bytes = std::string(20, 'z') +
                              "\xff"
                              "7\0"
                              "dc5e9\0"
                              "c3840\0"
                              "ROther\0"
                              "ABob\0"
                              "TCarl\0"s +
                              "NFar\0"
                              "Xhub\0"
                              "P aux\0"
                              "Zskip me\0"
                              "Mline one\rline two\0"s +
                              "\xff"
                              "8\0"
                              "AEve\0"
                              "\xff"
                              "9\0"
                              "S1 5\0"
                              "Mnine\0"s;
    std::copy(bytes.begin(), bytes.end(), ring.begin() + kRingStart);
    const uint8_t head[17] = {0, 0, 0, 80, 0, 0, 0, 1, 0, 7, 0, 0, 0, 9, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), ring.begin());
    // The file is replaced under the board, so it is closed first and opened again afterwards, and
    // the headers in memory are read anew; otherwise the board would go on with the numbers of the
    // empty ring.
    closeDataFiles(b);
    writeBytes("vlmrmsg.sys", ring);
    openDataFiles(b);
    refreshHeaders(b);

    std::string out = talk({}, [&] { EXPECT_TRUE(showMessage(b, 0, 7)); });
    int year = 0, month = 0, day = 0;
    // The expected date and time are worked out from the same hex values that the d and c fields
    // hold, so the check follows the board's own unpacking.
    unpackDate(0xc5e9, year, month, day);
    int hour = 0, minute = 0, second = 0;
    unpackTime(0x3840, hour, minute, second);
    // Names from several fields meet here: N and X are joined as Far_hub, R gives the room and T
    // the recipient.
    const std::string expected = fmt::format("  {}-{}-{:02} {}:{:02} from Bob @ Far_hub in Other> to Carl", day,
                                             monthName(month), year % 100, hour, minute);
    EXPECT_TRUE(contains(out, expected)) << out << "\nexpected " << expected;
    EXPECT_TRUE(contains(out, "line one line two")) << out;
    EXPECT_EQ(b.call.curMsg.auxText, " aux");
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 0, 8), 8u);
    EXPECT_EQ(b.call.curMsg.author, "Eve");
    // With no text field of its own, message 8 must end at the next FFh and not borrow the text of
    // message 9.
    EXPECT_EQ(b.call.curMsg.msgText, "");
    EXPECT_EQ(findMessage(b, MsgBase::Msg, 0, 9), 9u);
    // The S field "1 5" holds the number in two halves, high one first: 1 * 65536 + 5.
    EXPECT_EQ(b.call.curMsg.originNo, 65536u + 5u);
    EXPECT_EQ(b.call.curMsg.msgText, "nine");
}

TEST_F(MessagesTest, RecipientsOfEveryKind) {
    int bob = addUser("Bob"), bobby = addUser("Bobby"), lee = addUser("Ann Lee"), joy = addUser("Joy");
    UserRecord full = user(joy);
    // A mailbox is full when no entry is 0, so any number other than 0 will do here.
    full.mailNo.fill(1);
    writeUser(b, full, joy);
    {
        // The stream lives in a block of its own: leaving it closes the file, so the group is on
        // disk before the first case looks for it.
        std::ofstream g(kMailGroupFile);
        g << ">Friends of the board\nbob\n";
    }
    addNode(1, "Eastside", "US 100 0001");
    loadRoom(b, MAIL);
    struct Case {
        // What is typed at the recipient prompt. A '|' marks where the board must show the prompt
        // again before the rest is sent.
        std::string keys;
        uint16_t flags;
        std::string sysopName;
        bool ok;
        std::string recipient, netDest;
        // -1 when the mail goes to no single account here: a group, another system, the Aide room,
        // or a refusal.
        int slot;
        std::string shows;
    };
    // A whole name wins over a part: "bob" is Bob though Bobby starts the same, "bobb" fits only
    // Bobby, and "bo" fits both and is refused with a list. A part may also stand later in the
    // name, as "lee" in Ann Lee. Names are cut at 19 characters, which makes the group ">Friends
    // of the boa".
    std::vector<Case> cases = {
        {"bob\r", 0, "Sysop", true, "Bob", "", bob, ""},
        {"bobb\r", 0, "Sysop", true, "Bobby", "", bobby, ""},
        {"bo\r", 0, "Sysop", false, "Bo", "", -1, "Names to choose from:"},
        {"zed\r", 0, "Sysop", false, "Zed", "", -1, "No user called Zed."},
        {"lee\r", 0, "Sysop", true, "Ann Lee", "", lee, ""},
        {"Ann\r", 0, "Sysop", false, "Ann", "", -1, "You cannot send mail to yourself."},
        {"sysop\r", 0, "Sysop", true, "Sysop", "", -1, ""},  // to the Aide room
        {"sysop\r", 0, "Ann Lee", true, "Ann Lee", "", lee, ""},
        {std::to_string(bob) + "\r", 0, "Sysop", true, "Bob", "", bob, ""},
        {">friends\r", 0, "Sysop", true, ">Friends of the boa", "", -1, ""},
        {">enemies\r", 0, "Sysop", false, ">Enemies", "", -1, "No user called >Enemies."},
        {"joe@east\r", USER_NETPRIV, "Sysop", true, "Joe", "Eastside", -1, ""},
        {"Joe Doe @ east\r", USER_NETPRIV, "Sysop", true, "Joe Doe", "Eastside", -1, ""},  // as headers show it
        {"joe@west\r", USER_NETPRIV, "Sysop", false, "", "", -1, "No system called west is known here."},
        {"joe@east\r|\x03", 0, "Sysop", false, "", "", -1, "You may not send network mail."},
        {"joy\r", 0, "Sysop", false, "Joy", "", -1, "The mailbox of Joy is full."},
        {"Vellmor\r", USER_SYSOP, "Sysop", true, "Vellmor", "", -1, ""},
        {"bobb?|\x15"
         "bob\r",
         0, "Sysop", true, "Bob", "", bob, "Bobby"},  // '|': the prompt again
        {"\r", 0, "Sysop", false, "", "", -1, ""},
        {std::string(60, 'q') + "\r", 0, "Sysop", false, "Qqqqqqqqqqqqqqqqqqq", "", -1, "No user called"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        b.cfg.sysopName = c.sysopName;
        b.call.curUser.userFlags = static_cast<uint16_t>(USER_EXPERT | c.flags);
        b.call.curMsg = MessageRecord{};
        MailAddressee to;
        bool ok = false;
        std::vector<PairLine::Step> steps;
        // bar is the next '|' or the end of the keys, so keys without one give a single step and
        // the loop ends with from one past the end.
        for (size_t from = 0, bar = 0; from <= c.keys.size(); from = bar + 1) {
            bar = std::min(c.keys.find('|', from), c.keys.size());
            steps.push_back({"recipient: ", c.keys.substr(from, bar - from)});
        }
        std::string out = talk(steps, [&] { ok = resolveRecipient(b, to); });
        EXPECT_EQ(ok, c.ok) << out;
        // A case that expects a refusal and names no recipient leaves that field unchecked. The
        // destination system and the slot are checked in every case.
        if (c.ok || !c.recipient.empty()) { EXPECT_EQ(b.call.curMsg.recipient, c.recipient) << out; }
        EXPECT_EQ(b.call.curMsg.netDest, c.netDest);
        EXPECT_EQ(to.slot, c.slot);
        if (!c.shows.empty()) { EXPECT_TRUE(contains(out, c.shows)) << out; }
    }
}

TEST_F(MessagesTest, ForwardingSpendsLongDistanceCreditsAndLocalForwardingNone) {
    int bob = addUser("Bob");
    addNode(1, "Faraway", "US 100 0001");
    addNode(2, "Nearby", "US 100 0002", NODE_LOCAL);
    UserRecord r = user(bob);
    r.userFlags |= USER_NETPRIV;
    r.forwardSystem = "Faraway";
    r.forwardName = "Robert";
    r.ldCredits = 1;
    writeUser(b, r, bob);
    loadRoom(b, MAIL);
    // Addresses one mail to Bob from scratch. Whether it is forwarded shows in two places: the
    // result's slot, and the system and recipient left in curMsg.
    auto address = [&] {
        b.call.curMsg = MessageRecord{};
        MailAddressee to;
        talk({{"recipient: ", "bob\r"}}, [&] { EXPECT_TRUE(resolveRecipient(b, to)); });
        return to;
    };
    MailAddressee to = address();
    EXPECT_EQ(b.call.curMsg.netDest, "Faraway");
    EXPECT_EQ(b.call.curMsg.recipient, "Robert");
    EXPECT_EQ(to.slot, -1);
    // Read from the user log, so the credit is already spent when the address is resolved, before
    // any mail is stored.
    EXPECT_EQ(user(bob).ldCredits, 0);
    to = address();
    EXPECT_EQ(b.call.curMsg.netDest, "") << "no credits left: the mail stays here";
    EXPECT_EQ(to.slot, bob);

    // Read again before it is changed: the older copy still has its 1 credit, and writing that
    // back would undo the spending that this test is about.
    r = user(bob);
    r.forwardSystem = "near";  // a part of the name, as a caller may give it
    writeUser(b, r, bob);
    // Twice with no credits at all, so a forwarding that needed one could not get through even
    // once.
    for (int i = 0; i < 2; ++i) {
        address();
        EXPECT_EQ(b.call.curMsg.netDest, "Nearby") << "the node's name as stored, which the spool finds exactly";
    }
    EXPECT_EQ(user(bob).ldCredits, 0);
}

TEST_F(MessagesTest, RefusalsBeforeAnyTextIsTaken) {
    struct Case {
        uint16_t userFlags, roomFlags;
        bool loggedIn;
        int code;
        std::string shows;
    };
    std::vector<Case> cases = {
        {USER_NOWRITE, 0, true, 40, "You may not write messages here."},
        {0, ROOM_READONLY, true, 40, "Only aides may write in this room."},
        {0, 0, false, 40, "Please log in before entering that."},
        {0, 0, true, 57, "The network is off."},
    };
    addRoom(3, "Chat");
    for (const Case& c : cases) {
        RoomRecord r = room(3);
        // The flags are replaced, not added to, so nothing is left from the case before. The room
        // is written first and loaded afterwards, because the command looks at the loaded copy.
        r.flags = static_cast<uint16_t>(ROOM_INUSE | ROOM_PUBLIC | c.roomFlags);
        writeRoom(b, 3, r);
        loadRoom(b, 3);
        b.call.curUser.userFlags = static_cast<uint16_t>(USER_EXPERT | c.userFlags);
        b.call.loggedIn = c.loggedIn;
        // No answers are given: the refusal has to come before the editor or any question asks for
        // something.
        std::string out = talk({}, [&] { messageEnterCommand(b, c.code); });
        EXPECT_TRUE(contains(out, c.shows)) << out;
        EXPECT_TRUE(liveList(room(3)).empty());
    }
}

TEST_F(MessagesTest, ANetMessageInANetworkRoomGoesToEverySystemSharingItWithItsOrigin) {
    addNode(0, "Eastside", "US 100 0001");
    addRoom(3, "Netroom", ROOM_NETWORK);
    addRoom(4, "Chat");
    b.cfg.nodeName = "Homebase";
    b.cfg.nodeId = "VL 000 0001";
    b.call.curUser.userFlags |= USER_NETPRIV;
    // First a room that is not shared over the network: the command is refused and stores nothing,
    // although the caller has the privilege.
    loadRoom(b, 4);
    std::string out = talk({}, [&] { messageEnterCommand(b, 57); });
    EXPECT_TRUE(contains(out, "Network messages go in the Mail room or in a network room.")) << out;
    EXPECT_TRUE(liveList(room(4)).empty());

    loadRoom(b, 3);
    out = talk({{"from Ann@Homebase\r", "Over the net\r\r"}, {kMenu, "s"}}, [&] { messageEnterCommand(b, 57); });
    std::vector<MsgPointer> list = liveList(room(3));
    ASSERT_EQ(list.size(), 1u) << out;
    EXPECT_EQ(room(3).lastNetMsgNo, list[0].msgNo) << "the room's newest network message";
    // Brings the stored message back into curMsg, so the checks below see what went into the ring
    // and not what the entry left in memory.
    ASSERT_EQ(findMessage(b, MsgBase::Msg, list[0].sector, list[0].msgNo), list[0].msgNo);
    // "&&" takes the place of one system's name and marks the message for all systems that share
    // the room.
    EXPECT_EQ(b.call.curMsg.netDest, "&&");
    EXPECT_EQ(b.call.curMsg.originName, "Homebase");
    EXPECT_EQ(b.call.curMsg.originId, "VL 000 0001");
    EXPECT_EQ(b.call.curMsg.msgText, "Over the net\n");
}

}  // namespace vlmr
