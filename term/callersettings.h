// The caller's terminal settings as the formatter and the input routines read them: from the user
// record of the current call, with a usable width while the record is still all zeros (the banner of a
// new call is shown before anybody is logged in).
#pragma once

#include "core/board.h"

namespace vlmr {

inline int callerScreenWidth(const Board& b) {
    uint8_t w = b.call.curUser.screenWidth;
    return w == 0 ? 80 : w;
}
inline int callerScreenHeight(const Board& b) { return b.call.curUser.screenHeight; }
inline int callerNulls(const Board& b) { return b.call.curUser.nulls; }
inline bool callerWantsLinefeeds(const Board& b) { return (b.call.curUser.userFlags & USER_LINEFEEDS) != 0; }
inline bool callerIsExpert(const Board& b) { return (b.call.curUser.userFlags & USER_EXPERT) != 0; }
inline bool callerIsAnsi(const Board& b) { return b.call.curUser.termType == 1; }
inline bool callerIsSysop(const Board& b) { return (b.call.curUser.userFlags & USER_SYSOP) != 0; }
inline bool callerIsAide(const Board& b) { return (b.call.curUser.userFlags & USER_AIDE) != 0; }
// Whether the caller's terminal takes UTF-8: his own choice (Enter Configuration), else the line's.
inline bool callerUsesUtf8(const Board& b) {
    switch (b.call.curUser.charset) {
        case CHARSET_UTF8: return true;
        case CHARSET_CP437: return false;
        default: return b.line && b.line->terminalInfo().utf8;
    }
}
inline bool callerShowsTime(const Board& b) { return (b.call.curUser.userFlags & USER_SHOWTIME) != 0; }

}  // namespace vlmr
