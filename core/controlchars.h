// The control characters the board's code names: keys a caller types, bytes the output sends, and the
// cancel byte of the transfer protocols.
#pragma once

#include <cstdint>

namespace vlmr {

constexpr uint8_t CTRL_A = 0x01;
constexpr uint8_t CTRL_C = 0x03;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t BS = 0x08;
constexpr uint8_t TAB = 0x09;
constexpr uint8_t LF = 0x0A;
constexpr uint8_t CTRL_K = 0x0B;
constexpr uint8_t FF = 0x0C;
constexpr uint8_t CTRL_L = 0x0C;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t CTRL_N = 0x0E;
constexpr uint8_t CTRL_O = 0x0F;
constexpr uint8_t CTRL_P = 0x10;
constexpr uint8_t CTRL_R = 0x12;
constexpr uint8_t CTRL_S = 0x13;
constexpr uint8_t CTRL_U = 0x15;
constexpr uint8_t CTRL_W = 0x17;
constexpr uint8_t CAN = 0x18;  // cancel: five of them end an Xmodem, Ymodem or Zmodem transfer
constexpr uint8_t CTRL_Z = 0x1A;  // the end of an ASCII upload
constexpr uint8_t ESC = 0x1B;

}  // namespace vlmr
