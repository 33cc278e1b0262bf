#include "commands/commandtables.h"
#include "commands/handlers.h"
#include "core/board.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"

namespace {

// A help topic is a plain name: one with a path in it would reach files outside the help directory.
bool plainTopic(const std::string& topic) {
    return topic.find('/') == std::string::npos && topic.find('\\') == std::string::npos &&
           topic.find("..") == std::string::npos;
}

}  // namespace

void helpCommand(Board& b, int code) {
    if (code == CMD_HELP) {
        b.call.menuArg.clear();
        endLine(b);
    }
    std::string topic = b.call.menuArg.empty() ? std::string("dohelp") : b.call.menuArg;
    if (!plainTopic(topic)) {
        showText(b, 146, topic);
        return;
    }
    showFile(b, topic, FILE_HELP);
}
