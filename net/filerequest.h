// "Request file" and "Send file(s)" of the network menu: files to fetch from a node and files to send
// it on the next network session, spooled in the node's ".rfl" and ".sfl" files.
#pragma once

namespace vlmr {

struct Board;

void requestFile(Board& b);
void sendFiles(Board& b);

}  // namespace vlmr
