// The settings of a board as the configuration tool reads them from vlmrcnfg.sys: the configuration
// records, the sizes of the data files, the events, the doors and the three program paths.
//
// The file holds one setting a line, `name = value`; `#` starts a comment. A value is a number
// (decimal or 0x hex), yes/no, a word, or a double-quoted string with the escapes \r \n \t \\ \" and \xNN.
// The list settings (resultCode, poll, event, door) take several values separated by commas and may be given
// more than once; given at all, they replace their defaults. Every setting has a default, so an empty
// file makes a working board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/configrecord.h"
#include "formats/doorentry.h"
#include "formats/evententry.h"
#include "formats/eventrecord.h"
#include "formats/modcfgrecord.h"
#include "formats/netblock.h"
#include "platform/status.h"

namespace vlmr {

struct BoardSettings {
    ConfigRecord cfg;
    ModCfgRecord modcfg;
    NetBlock netBlock;
    std::string dszPath, redirPath, doorwayPath;
    std::vector<EventEntry> events;
    std::vector<EventDetail> eventDetails;
    std::vector<DoorEntry> doors;  // the door table VLMRDOOR.SYS, in the order of the door lines
    uint32_t messageRingSectors = 0;
    uint32_t mailRingSectors = 0;
};

// Reads the settings from the text of a vlmrcnfg.sys called `source` into `out`, which is left alone
// on an error. Every bad line is reported, one line of the message each: "<source>:<line>: what".
Status parseSettings(const std::string& text, const std::string& source, BoardSettings& out);

// The names of all settings, in the order the documented skeleton file lists them.
std::vector<std::string> settingNames();

}  // namespace vlmr
