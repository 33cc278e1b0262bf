/*
 * Runs the preferences menu on a working copy of the caller's settings. configure() fills a
 * Settings from the user record, lets each menu item change it through the small question helpers,
 * and writes it back only on a confirmed quit. Until then nothing in the record changes, so
 * display() shows the copy and not what is stored. A new preference needs a member in Settings, an
 * Item with its menu row and case, and a line in both the filling and the saving step.
 */
#include "commands/configure.h"

#include <fmt/printf.h>

#include <array>

#include "commands/accountrules.h"
#include "core/board.h"
#include "core/stringutil.h"
#include "term/input.h"
#include "term/output.h"
#include "text/keytable.h"
#include "text/menu.h"
#include "text/showfile.h"

namespace vlmr {

namespace {

// Starts at 1 because 0 is the code of the closing row in kMenu. An item without a case in
// configure() would fall into the default and do nothing.
enum Item : uint8_t {
    kDisplay = 1,
    kExpert,
    kFloors,
    kHelp,
    kLinefeeds,
    kForward,
    kNulls,
    kLastOld,
    kPromptEach,
    kQuit,
    kFloorName,
    kTimeLeft,
    kWidth,
    kTermType,
    kHeight,
    kCharset,
};

const KeyRow kMenu[] = {
    {'d', "Display settings", 0, kDisplay, nullptr},
    {'e', "Expert Vellmor user", 0, kExpert, nullptr},
    {'f', "Floors", 0, kFloors, nullptr},
    {'h', "Help", 0, kHelp, nullptr},
    {'l', "Linefeeds", 0, kLinefeeds, nullptr},
    {'m', "Mail forwarding", 0, kForward, nullptr},
    {'n', "Nulls", 0, kNulls, nullptr},
    {'o', "last Old message on New", 0, kLastOld, nullptr},
    {'p', "Prompt after each message", 0, kPromptEach, nullptr},
    {'q', "Quit and save", 0, kQuit, nullptr},
    {'s', "Show floor with room", 0, kFloorName, nullptr},
    {'t', "show Time left", 0, kTimeLeft, nullptr},
    {'u', "Utf-8 characters", 0, kCharset, nullptr},
    {'w', "screen Width", 0, kWidth, nullptr},
    {'y', "term tYpe", 0, kTermType, nullptr},
    {'z', "screen siZe", 0, kHeight, nullptr},
    {},
};

// The position in this list is the number stored in the user record, so new types belong at the
// end; inserting one would change the meaning of records already saved.
constexpr std::array<const char*, 2> kTermTypes = {"TTY", "ANSI"};
constexpr size_t kForwardField = 20;

// The preference fields, changed together and stored together.
struct Settings {
    // The member order matters: configure() fills this struct by position, so a member put in
    // between would shift the values after it.
    uint16_t flags = 0;
    uint8_t nulls = 0, width = 80, height = 0, termType = 0;
    std::string forwardSystem, forwardName;
    uint8_t charset = CHARSET_LINE;
};

// Only a result of 1 sets the flag; anything else clears it, and the other bits stay. With flags 5
// and flag 4, yes leaves 5 and no gives 1.
void flagQuestion(Board& b, Settings& s, uint16_t flag, const char* question) {
    int r = askYesNo(b, false, question);
    s.flags = static_cast<uint16_t>(r == 1 ? s.flags | flag : s.flags & ~flag);
}

const char* sOr(bool on, const char* yes, const char* no) { return on ? yes : no; }

void display(Board& b, const Settings& s) {
    printOut(b, "\fCurrent setup:");
    // An unknown stored type is shown as the first one instead of reading past the list. The
    // choices complete the words: "L" or "No l" before "inefeeds".
    printOut(b, "\fTerm: %s, %s, %sinefeeds, %d nulls, screen width: %d, height: %d.",
             kTermTypes[s.termType < kTermTypes.size() ? s.termType : 0],
             sOr(s.flags & USER_EXPERT, "Expert", "Non-expert"), sOr(s.flags & USER_LINEFEEDS, "L", "No l"), s.nulls,
             s.width, s.height);
    printOut(b, "\f%s last Old message on <N>ew Message request.",
             sOr(s.flags & USER_LASTOLD, "Print", "Do not print"));
    // "%separate" is the conversion %s followed by "eparate", which gives "Separate" or "Don't
    // separate"; "%show" works the same way. The texts passed in must therefore end in the missing
    // letter.
    printOut(b, "\f%separate rooms by floor, %show floor name with room name,",
             sOr(s.flags & USER_FLOORS, "S", "Don't s"), sOr(s.flags & USER_FLOORNAME, "S", "Don't s"));
    printOut(b, " %show time left, %srompt after each message.", sOr(s.flags & USER_SHOWTIME, "S", "Don't s"),
             sOr(s.flags & USER_PROMPTEACH, "P", "Don't p"));
    // With CHARSET_LINE the line's terminal decides, and without a line the answer is the PC's
    // characters.
    bool utf8 = s.charset == CHARSET_UTF8 || (s.charset == CHARSET_LINE && b.line && b.line->terminalInfo().utf8);
    printOut(b, "\fCharacters: %s%s.", utf8 ? "UTF-8" : "PC (code page 437)",
             s.charset == CHARSET_LINE ? " (the line's own)" : "");
    if (s.forwardSystem.empty())
        printOut(b, "\fNo mail forwarding");
    else
        printOut(b, "\fMail forwarded to %s@%s", s.forwardName, s.forwardSystem);
    endLine(b);
}

// Both answers go into local strings first, so giving up at the second question keeps the old
// system and name together.
void mailForwarding(Board& b, Settings& s) {
    std::string system, name;
    if (askString(b, "system to forward to", system, kForwardField, true) < 0) return;
    if (askString(b, "name to forward to", name, kNameField, true) < 0) return;
    s.forwardSystem = system;
    // An empty system means no forwarding, so the name is dropped with it, whatever was typed.
    s.forwardName = system.empty() ? std::string() : name;
}

// A negative result leaves the field as it was. The limit must fit into a byte; the largest used
// here is 132.
void number(Board& b, const char* prompt, long min, long max, uint8_t& field) {
    long n = askNumber(b, prompt, min, max);
    if (n >= 0) field = static_cast<uint8_t>(n);
}

}  // namespace

void configure(Board& b) {
    UserRecord& u = b.call.curUser;
    Settings s{u.userFlags, u.nulls,         u.screenWidth, u.screenHeight,
               u.termType,  u.forwardSystem, u.forwardName, u.charset};
    for (;;) {
        int code = menuKey(b, "<?> for list, <H> for help", "Configure: ", kMenu);
        switch (code) {
            case kDisplay: display(b, s); break;
            case kExpert: flagQuestion(b, s, USER_EXPERT, "Are you an expert Vellmor user"); break;
            case kFloors: flagQuestion(b, s, USER_FLOORS, "Separate rooms by floor"); break;
            case kHelp: showFile(b, "config", FILE_HELP); break;
            case kLinefeeds: flagQuestion(b, s, USER_LINEFEEDS, "Do you need linefeeds (normally Yes)"); break;
            case kForward: mailForwarding(b, s); break;
            case kNulls: number(b, "# nulls", 0, 32, s.nulls); break;
            case kLastOld: flagQuestion(b, s, USER_LASTOLD, "Print last old message on <N>ew message request"); break;
            case kPromptEach: flagQuestion(b, s, USER_PROMPTEACH, "Prompt after each message"); break;
            case kFloorName:
                // Floor names need the floors themselves, so switching them on switches
                // USER_FLOORS on as well.
                flagQuestion(b, s, USER_FLOORNAME, "Show floor name with room name");
                if (s.flags & USER_FLOORNAME) {
                    putLine(b, "Enabling Floors");
                    s.flags |= USER_FLOORS;
                }
                break;
            case kTimeLeft: flagQuestion(b, s, USER_SHOWTIME, "Show time left"); break;
            case kWidth: number(b, "screen width", 20, 132, s.width); break;
            case kTermType: {
                for (size_t i = 0; i < kTermTypes.size(); ++i) printOut(b, "\f%2d: %s", i + 1, kTermTypes[i]);
                long n = askNumber(b, "terminal number", 1, static_cast<long>(kTermTypes.size()));
                // The list counts from 1 and the record from 0: ANSI is shown as 2 and stored as
                // 1.
                if (n > 0) s.termType = static_cast<uint8_t>(n - 1);
                break;
            }
            case kHeight: number(b, "screen height", 0, 66, s.height); break;
            case kCharset: {
                // The caller's own choice from now on, whatever line he calls on.
                int r = askYesNo(b, false, "Does your terminal take UTF-8 (No: the PC's characters)");
                // Either answer replaces CHARSET_LINE, and this menu offers no way back to it.
                s.charset = r == 1 ? CHARSET_UTF8 : CHARSET_CP437;
                break;
            }
            case kQuit:
                // Quitting leaves the menu in either case; without a yes the working copy is
                // simply dropped.
                if (askYesNo(b, false, "Confirm save") == 1) {
                    u.userFlags = s.flags;
                    u.nulls = s.nulls;
                    u.screenWidth = s.width;
                    u.screenHeight = s.height;
                    u.termType = s.termType;
                    u.charset = s.charset;
                    u.forwardSystem = s.forwardSystem;
                    u.forwardName = s.forwardName;
                }
                return;
            default: break;
        }
        atLineStart(b);
    }
}

}  // namespace vlmr
