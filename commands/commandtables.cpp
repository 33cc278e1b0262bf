#include "commands/commandtables.h"

namespace {

constexpr uint8_t ctrl(char c) { return static_cast<uint8_t>(c - '@'); }

// Rows end with {} (key 0). Capital letters are aide rows; sysopKey() marks the sysop rows.

const KeyRow floorDotMenu[] = {
    {'g', "Goto ", 20, 135, nullptr},
    {'s', "Skip floor, goto ", 20, 133, nullptr},
    {},
};

const KeyRow floorMenu[] = {
    {'.', ".", 0, 0, floorDotMenu},
    {' ', ".", 0, 0, floorDotMenu},
    {'C', "Create floor ", 20, 136, nullptr},
    {sysopKey('D'), "Delete floor ", 20, 137, nullptr},
    {'g', "Goto ", 0, 132, nullptr},
    {'R', "Rename floor ", 20, 138, nullptr},
    {'s', "Skip floor", 0, 130, nullptr},
    {'z', "Forget floor", 0, 121, nullptr},
    {},
};

const KeyRow aideMenu[] = {
    {'D', "Delete empty rooms", 0, 110, nullptr},
    {'E', "Edit room", 0, 111, nullptr},
    {'I', "Insert Message", 0, 112, nullptr},
    {'L', "Lure user to room", 0, 117, nullptr},
    {'K', "Kill room", 0, 113, nullptr},
    {'M', "Move uploads", 0, 116, nullptr},
    {'S', "Set date/time", 0, 114, nullptr},
    {'U', "Unlure user from room", 0, 118, nullptr},
    {},
};

const KeyRow enterAsciiMenu[] = {
    {'f', "File ", 13, 47, nullptr},
    {'m', "Message", 0, 56, nullptr},
    {'n', "Net message", 0, 60, nullptr},
    {'o', "lOcal message", 0, 64, nullptr},
    {},
};

const KeyRow enterXmodemMenu[] = {
    {'f', "File ", 13, 50, nullptr},
    {'m', "Message", 0, 48, nullptr},
    {'n', "Net message", 0, 58, nullptr},
    {'o', "lOcal message", 0, 62, nullptr},
    {},
};

const KeyRow enterYmodemMenu[] = {
    {'f', "File ", 13, 51, nullptr},
    {'m', "Message", 0, 49, nullptr},
    {'n', "Net message", 0, 59, nullptr},
    {'o', "lOcal message", 0, 63, nullptr},
    {},
};

const KeyRow enterZmodemMenu[] = {
    {'b', "Batch upload", 0, 65, nullptr},
    {'f', "File ", 13, 52, nullptr},
    {},
};

const KeyRow enterMenu[] = {
    {'a', "using Ascii ", 0, 0, enterAsciiMenu},
    {'b', "Block mode message", 0, 41, nullptr},
    {'c', "Configuration", 0, 42, nullptr},
    {'g', "reGistration", 0, 55, nullptr},
    {'h', "Held message", 0, 45, nullptr},
    {sysopKey('F'), "File message", 0, 54, nullptr},
    {'l', "Login name", 0, 53, nullptr},
    {'n', "Net message", 0, 57, nullptr},
    {'o', "lOcal message", 0, 61, nullptr},
    {'p', "Password", 0, 43, nullptr},
    {'r', "Room", 0, 44, nullptr},
    {'x', "using Xmodem ", 0, 0, enterXmodemMenu},
    {'y', "using Ymodem ", 0, 0, enterYmodemMenu},
    {'z', "using Zmodem ", 0, 0, enterZmodemMenu},
    {},
};

const KeyRow readXmodemMessages[] = {
    {'f', "Forward", 0, 190, nullptr}, {'g', "Global new", 0, 194, nullptr}, {'n', "New", 0, 191, nullptr},
    {'o', "Old", 0, 192, nullptr},     {'r', "Reverse", 0, 193, nullptr},    {},
};

const KeyRow readYmodemMessages[] = {
    {'f', "Forward", 0, 200, nullptr}, {'g', "Global new", 0, 204, nullptr}, {'n', "New", 0, 201, nullptr},
    {'o', "Old", 0, 202, nullptr},     {'r', "Reverse", 0, 203, nullptr},    {},
};

const KeyRow readXmodemMenu[] = {
    {'f', "File ", 13, 91, nullptr},
    {'k', "1K File ", 13, 90, nullptr},
    {'m', "Messages ", 0, 0, readXmodemMessages},
    {},
};

const KeyRow readYmodemMenu[] = {
    {'f', "File ", 13, 92, nullptr},
    {'m', "Messages ", 0, 0, readYmodemMessages},
    {},
};

const KeyRow readZmodemMenu[] = {
    {'f', "File ", 13, 93, nullptr},
    {},
};

const KeyRow readMenu[] = {
    {'a', "Archive file ", 20, 96, nullptr},
    {'c', "Call log", 0, 89, nullptr},
    {'f', "File ", 13, 87, nullptr},
    {'g', "Global new messages", 0, 84, nullptr},
    {'i', "Information file", 0, 97, nullptr},
    {'l', "Last few messages ", 4, 95, nullptr},
    {'s', "Status", 0, 85, nullptr},
    {'t', "formatted Textfile ", 13, 88, nullptr},
    {'u', "User log", 0, 94, nullptr},
    {'x', "using Xmodem ", 0, 0, readXmodemMenu},
    {'y', "using Ymodem ", 0, 0, readYmodemMenu},
    {'z', "using Zmodem ", 0, 0, readZmodemMenu},
    {},
};

const KeyRow terminateMenu[] = {
    {'s', "Stay", 0, 14, nullptr},
    {'q', "Quit", 0, 15, nullptr},
    {},
};

const KeyRow extendedMenu[] = {
    {'A', "Aide cmd ", 0, 0, aideMenu},
    {'d', "extended Directory ", 13, 98, nullptr},
    {'e', "Enter ", 0, 0, enterMenu},
    {'g', "Goto ", 20, 3, nullptr},
    {'h', "Help ", 9, 5, nullptr},
    {'k', "Known room list", 0, 19, nullptr},
    {'l', "Login ", 20, 9, nullptr},
    {'m', "known Matching room list ", 20, 7, nullptr},
    {'o', "Open door", 0, 22, nullptr},
    {'r', "Read ", 0, 0, readMenu},
    {'s', "Skip room, goto ", 20, 12, nullptr},
    {'t', "Terminate ", 0, 0, terminateMenu},
    {'z', "List forgotten rooms", 0, 18, nullptr},
    {},
};

const KeyRow mainMenu[] = {
    {ctrl('L'), "", 0, 39, nullptr},
    {'!', "!", 0, 0, floorMenu},
    {'.', ".", 0, 0, extendedMenu},
    {' ', ".", 0, 0, extendedMenu},
    {'c', "Chat", 0, 1, nullptr},
    {'d', "read Directory ", 13, 86, nullptr},
    {'e', "Enter message", 0, 40, nullptr},
    {'f', "read msgs Forward", 0, 80, nullptr},
    {'g', "Goto ", 0, 2, nullptr},
    {'h', "Help", 0, 4, nullptr},
    {'k', "Known rooms", 0, 6, nullptr},
    {'l', "Login", 0, 8, nullptr},
    {'m', "goto Mail room", 0, 10, nullptr},
    {'n', "read New msgs", 0, 81, nullptr},
    {'o', "read Old msgs", 0, 82, nullptr},
    {'r', "read msgs Reverse", 0, 83, nullptr},
    {'s', "Skip", 0, 11, nullptr},
    {'t', "Terminate quit", 0, 13, nullptr},
    {'u', "Ungoto ", 0, 16, nullptr},
    {'z', "Forget room ", 0, 17, nullptr},
    {},
};

}  // namespace

const KeyRow* mainCommands() { return mainMenu; }
