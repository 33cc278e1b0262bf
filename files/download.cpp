/*
 * Sends files to the caller, each one only after its password check. For one file, protocol 'X' or
 * 'Y' leads through the time estimate and the questions to sendFileByProtocol; another value, such
 * as the 0 archiveListing sets, types the bytes out as they are. A Zmodem batch is checked and
 * priced as a whole, then one run of the outside program sends it from a list file. The hang-up
 * answer is kept in b.call.transfer, so it outlives the function that asked for it.
 */
#include "files/download.h"

#include <fmt/printf.h>
#include <unistd.h>

#include <array>

#include "calllog/calllog.h"
#include "core/board.h"
#include "core/fileopen.h"
#include "core/textnumbers.h"
#include "core/timer.h"
#include "extern/filepassword.h"
#include "files/foreachfile.h"
#include "files/protocolsend.h"
#include "files/transferprogram.h"
#include "files/transfertime.h"
#include "term/console.h"
#include "term/input.h"
#include "term/linewait.h"
#include "term/modem.h"
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

namespace {
constexpr int kHangUpWaitSeconds = 10;

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A call limit of 0 means no limit. Just enough time passes: with 300 seconds left, a transfer of
// 300 is accepted and one of 301 refused.
bool timeTooShort(Board& b, uint64_t seconds) {
    return b.call.callLimit != 0 && secondsLeft(b.clock, b.call.callTimer) < seconds;
}

// `what` must take a text and two ints, in this order; 125 seconds come out as 2:05.
void showEstimate(Board& b, const char* what, uint32_t bytes, uint64_t seconds) {
    printOutLine(b, what, formatNumber(bytes), static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

bool askHangUp(Board& b) { return askYesNoText(b, false, fetchText(b, TEXT_HANG_UP_QUESTION)) == 1; }
}  // namespace

void downloadFile(Board& b, const std::string& path) {
    auto& t = b.call.transfer;
    b.call.outputState = OUT_NORMAL;
    if (!checkFilePassword(b, path)) return;
    File f = safeOpen(b.clock, path, "rb", Share::DenyWrite);
    if (!f) return;
    std::string name = baseName(path);
    uint8_t protocol = t.protocol;
    bool withProtocol = protocol == 'X' || protocol == 'Y';
    uint32_t rate10 = pricedRate10(b);
    // With a rate of 0 both the estimate and the time check are skipped.
    if (rate10 != 0 && withProtocol) {
        uint64_t size = static_cast<uint64_t>(f.size());
        // Xmodem-1K moves its data in Ymodem's blocks, at Ymodem's share of the line
        uint64_t seconds = protocolSeconds(rate10, t.longBlocks ? 'Y' : protocol, size);
        if (timeTooShort(b, seconds)) {
            showText(b, TEXT_NOT_ENOUGH_TIME);
            return;
        }
        showEstimate(b, "Estimated time for %s bytes is %d:%02d", static_cast<uint32_t>(size), seconds);
    }
    if (withProtocol) {
        int hangUp = t.hangUpAnswer;
        // -1 means not asked yet, so one answer serves the files that follow. It is stored only
        // after the caller says he is ready: a refusal leaves -1, and the next file asks again.
        if (hangUp == -1) hangUp = askHangUp(b) ? 1 : 0;
        if (askYesNo(b, false, "Ready for %cmodem transfer", static_cast<char>(protocol)) != 1) return;
        if (t.hangUpAnswer == -1) t.hangUpAnswer = hangUp;
        lineDelay(b, b.modcfg.readyWaitTenths());
        (void)sendFileByProtocol(b, f, name);
        // `t` is a reference, so the record follows the protocol as it stands after the sending,
        // not the copy taken at the start.
        writeCallLog(b, t.protocol == 'Y' ? LogKind::Ymodem : LogKind::Xmodem, name);
        return;
    }
    endLine(b);
    endLine(b);
    std::array<uint8_t, 128> chunk;
    for (;;) {
        size_t n = f.read(chunk);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) {
            echoToConsole(b, chunk[i]);
            if (b.call.online) modemPutChar(b, chunk[i]);
            // Tested after each byte, so that the caller can stop the text in the middle of a
            // chunk.
            if (checkForInterrupt(b)) return;
        }
    }
}

void zmodemDownload(Board& b, const std::string& dir, const std::string& spec) {
    std::vector<std::string> names;
    forEachFile(b, nullptr, dir, spec, &names);
    if (names.empty()) return;
    uint32_t rate10 = pricedRate10(b);
    uint32_t totalBytes = 0;
    uint64_t totalSeconds = 0;
    for (const auto& name : names) {
        std::string path = makePath(dir, name);
        // One failed password gives up the whole batch, before anything is sent.
        if (!checkFilePassword(b, path)) return;
        File f = openFile(path, "rb", Share::None);
        uint64_t size = f ? static_cast<uint64_t>(f.size()) : 0;
        totalBytes += static_cast<uint32_t>(size);
        totalSeconds += zmodemSeconds(rate10, size);
    }
    if (timeTooShort(b, totalSeconds)) {
        showText(b, TEXT_NOT_ENOUGH_TIME);
        return;
    }
    showEstimate(b, "Estimated time to download %s bytes is %d:%02d", totalBytes, totalSeconds);
    bool hangUp = askHangUp(b);
    if (askYesNo(b, false, "Ready for Zmodem transfer") != 1) return;
    endLine(b);
    lineDelay(b, b.modcfg.readyWaitTenths());
    b.call.transfer.hangUpAnswer = hangUp ? 1 : 0;
    // The program is handed the list of the files checked here, not the pattern: matched again by
    // other rules, a pattern would send files the caller was never asked the password of, or that are
    // never offered.
    std::string list = fmt::sprintf("zsend%03d.tmp", b.cfg.comPort);
    std::string paths;
    // A NUL ends each path, since no file name can hold one; blanks or line ends in a name cannot
    // split it.
    for (const auto& name : names) paths += makePath(dir, name) + '\0';
    File listFile = openFile(list, "wb", Share::None);
    // The close is tested too, as buffered data may fail to reach the disk only then, and the
    // program must not work from a cut-off list.
    if (!listFile || !listFile.write(paths) || !listFile.close()) {
        unlink(list.c_str());
        showText(b, TEXT_PROGRAM_FAILED);
        return;
    }
    // With comPort 2 the command is given port 3 and "@zsend002.tmp".
    int result = runTransferProgram(b, formatTransferCommand(b.modcfg.zmodemSendFormat, b.cfg.comPort + 1, "@" + list));
    unlink(list.c_str());
    if (result < 0) {
        showText(b, TEXT_PROGRAM_FAILED);
        return;
    }
    for (const auto& name : names) writeCallLog(b, LogKind::Zmodem, name);
}

void hangUpAfterTransfer(Board& b) {
    showText(b, TEXT_HANG_UP_COUNTDOWN);
    int c = waitModemChar(b, kHangUpWaitSeconds);
    endLine(b);
    // A negative result means no key came; any key keeps the call.
    if (c < 0) callHook(b.hooks.logout, b, LogoutMode::Leave);
}

}  // namespace vlmr
