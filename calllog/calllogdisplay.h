// The lines the call log is shown in, by the board's "Call log" command and by the viewer Quarrow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/calllogrecord.h"

namespace vlmr {

class File;
struct Board;

// The two readers differ in how they show the speed of a login below 13 (see speedText).
enum class CallLogReader : uint8_t { Board, Viewer };

// The label format of a record code ("%20s login   "), or null for a code that is not known.
const char* callLogLabel(uint8_t code);

// Who sees a code in the board's display.
bool shownOnBoard(uint8_t code, bool verbose, bool sysop);

// The whole line of a record with a known code, without the line end: label, date and time, for the
// login codes the speed, and ".". Empty for an unknown code.
std::string callLogLine(const CallLogRecord& r, CallLogReader reader);

// Reads slot `slot` of an open call log. False when it cannot be read.
bool readCallLogRecord(File& f, uint32_t slot, CallLogRecord& r);

// The board's call-log display: up to callLogSize - 1 records from the newest backwards, those the
// caller may see, each handed to `show`, which returns false when the caller stops the output. A
// record that cannot be read: crash 0x401.
void showCallLogRecords(Board& b, bool verbose, bool sysop, const std::function<bool(const std::string&)>& show);

}  // namespace vlmr
