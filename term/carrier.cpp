#include "term/carrier.h"

#include "core/board.h"
#include "term/console.h"

namespace vlmr {

void carrierLost(Board& b) {
    if (b.call.online) {
        callHook(b.hooks.writeCallLog, b, LogKind::Hung, std::string());
        consolePrintf(b, "\fCarr lost\f");
    }
    throw CarrierLost{};
}

}  // namespace vlmr
