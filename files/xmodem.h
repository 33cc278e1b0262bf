// The built-in Xmodem (checksum, CRC, 1K blocks) and Ymodem. The sender is a byte stream: bytes are
// queued and full blocks leave with retries; the receiver hands every good block to a sink.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/controlchars.h"

namespace vlmr {

struct Board;

constexpr uint8_t SOH = 0x01;
constexpr uint8_t STX = 0x02;
constexpr uint8_t EOT = 0x04;
constexpr uint8_t ACK = 0x06;
constexpr uint8_t NAK = 0x15;
constexpr uint8_t CPMEOF = 0x1A;  // Ctrl-Z: the filler of a short last block
constexpr uint8_t WANTCRC = 'C';

constexpr uint16_t kShortBlock = 128;
constexpr uint16_t kLongBlock = 1024;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.
uint16_t crc16Xmodem(std::span<const uint8_t> data);

// Takes the block buffer and waits for the receiver's start character. True when one came ('C' for
// CRC, NAK for checksum, which also turns Ymodem and Xmodem-1K into plain Xmodem).
bool startSend(Board& b);
// false once the send has failed.
bool queueSendByte(Board& b, uint8_t c);
bool queueSendBytes(Board& b, std::span<const uint8_t> data);
// Sends the block that is waiting, with up to 10 tries; true when acknowledged.
bool sendBlock(Board& b);
// Sends the short last block, EOT and, for Ymodem, the empty block 0 that ends the batch.
bool finishSend(Board& b);
// Sends the Ymodem header block 0: the file name, a NUL and the size in decimal (left out when the
// size is not known beforehand, as for output packed into a send); data blocks of 1024 bytes follow.
// Its result is not looked at: a failure shows in the data that follows.
void sendYmodemHeader(Board& b, const std::string& name, std::optional<uint64_t> size);
// The board's output packed into the running send (the output's transfer hook). Once the send has
// failed the output is stopped, so that the command producing it ends.
void queueOutputByte(Board& b, uint8_t c);

// Takes the received bytes: -1 makes the receiver give up, anything else goes on. Called once more with
// no bytes when the transfer ends, successful or not.
using BlockSink = std::function<int(std::span<const uint8_t>)>;

// Receives one file by Xmodem or Ymodem; true when the sender ended with EOT and the transfer was not
// given up. A Ymodem header block is acknowledged and its size cuts the filler off the last block.
bool xmodemReceive(Board& b, const BlockSink& sink);

}  // namespace vlmr
