// The dispatcher: every command code the main command table returns (but 0 and the sysop menu's 39)
// goes to the handler group that owns it.
#pragma once

namespace vlmr {

struct Board;

enum class CommandGroup {
    None,       // no handler takes the code: an internal inconsistency
    Enter,      // 40..79: entering messages, files, configuration, password, room
    Read,       // 80..109, 190..209: reading messages and files, call log, status, user log
    Aide,       // 110..118
    Floor,      // 121, 130..149
    Chat,       // 1
    Goto,       // 2, 3, 10
    Help,       // 4, 5
    RoomList,   // 6, 7, 19
    Login,      // 8, 9
    Skip,       // 11, 12
    Terminate,  // 13, 14, 15
    Ungoto,     // 16
    Forget,     // 17, 18
    Door,       // 22
};

CommandGroup commandGroup(int code);

// Runs the handler of `code`; crash 0 for a code no handler takes.
void dispatch(Board& b, int code);

}  // namespace vlmr
