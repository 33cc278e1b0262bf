/*
 * Posts a text as a message of the system by borrowing the call's own message and room buffers.
 * post saves the current room, loads the target, stores the text through storeMessage and then
 * puts message and room back, so a caller in the middle of writing can go on. The public functions
 * differ in how they choose the room and in whether a subject message is listed too.
 */
#include "posting/notices.h"

#include <optional>
#include <string>

#include "core/board.h"
#include "core/textnumbers.h"
#include "msgs/msglist.h"
#include "posting/commit.h"
#include "posting/delivery.h"
#include "rooms/roomfile.h"
#include "text/textresource.h"
#include "text/textuses.h"

namespace vlmr {

namespace {

// roombuf holds the current room as loaded (not the blank record of a call that has none yet).
bool roomLoaded(const Board& b) {
    const int r = b.call.curRoomNo;
    return b.call.roombuf.inUse() && r >= 0 && static_cast<size_t>(r) < b.roomtab.size() &&
           b.roomtab[static_cast<size_t>(r)].name == b.call.roombuf.name;
}

void post(Board& b, int roomSlot, std::string_view text, std::optional<MsgPointer> subject) {
    // MAIL is refused because commitMessage would treat the text as mail to an addressee.
    if (roomSlot < 0 || static_cast<size_t>(roomSlot) >= b.roomtab.size() || roomSlot == MAIL) return;
    const int remembered = b.call.curRoomNo;
    const bool wasLoaded = roomLoaded(b);
    const bool moving = remembered != roomSlot || !wasLoaded;
    if (moving) {
        // loadRoom overwrites roombuf, so changes not yet stored would be lost.
        if (wasLoaded) storeRoom(b);
        loadRoom(b, roomSlot);
    }

    MessageRecord kept = std::move(b.call.curMsg);
    b.call.curMsg = MessageRecord{};
    std::string author = fetchText(b, TEXT_SYSTEM_AUTHOR);
    b.call.curMsg.author = author.empty() ? kSystemAuthorName : author;
    b.call.curMsg.msgText = text;
    MailAddressee nobody;
    storeMessage(b, nobody);
    if (subject) {
        // Added after storeMessage has listed the notice, so the subject follows it; the second
        // storeRoom saves this entry.
        addToRoomList(b.call.roombuf, *subject);
        storeRoom(b);
    }
    b.call.curMsg = std::move(kept);

    if (moving) {
        if (wasLoaded) {
            loadRoom(b, remembered);
            if (remembered == MAIL) loadMailList(b);  // the Mail room's list is the caller's mailbox
        } else {
            b.call.roombuf = RoomRecord{};
            b.call.curRoomNo = remembered;
        }
    }
}

}  // namespace

void postNoticeInRoom(Board& b, int roomSlot, std::string_view text) { post(b, roomSlot, text, std::nullopt); }

void postNoticeInRoom(Board& b, std::string_view roomName, std::string_view text) {
    if (std::optional<int> slot = findRoom(b, roomName)) post(b, *slot, text, std::nullopt);
}

void postNotice(Board& b, std::string_view text, MsgPointer subject) {
    b.noticeSubject = subject;
    post(b, AIDE, text, subject);
}

}  // namespace vlmr
