#include "core/datafiles.h"

#include "core/board.h"
#include "core/fileopen.h"

void openDataFiles(Board& b) {
    b.msgFile = openSysFile(b, "vlmrmsg.sys");
    b.mailFile = openSysFile(b, "vlmrmail.sys");
    b.roomFile = openSysFile(b, "vlmrroom.sys");
    b.logFile = openSysFile(b, "vlmrlog.sys");
    b.eventFile = openUnbuffered(b.clock, "vlmrevnt.sys", "r+b", Share::DenyNone);
    b.netFile = openSysFile(b, "vlmrnet.sys");
    if (b.cfg.flags & CFG_CALLLOG) b.callLogFile = openSysFile(b, "calllog.sys");
}

void closeDataFiles(Board& b) {
    b.msgFile.close();
    b.netFile.close();
    b.mailFile.close();
    b.roomFile.close();
    b.logFile.close();
    b.eventFile.close();
    b.callLogFile.close();
}
