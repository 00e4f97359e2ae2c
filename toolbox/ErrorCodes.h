#pragma once
#include <cstdint>

// Signed 16-bit error codes carried by every failure.
using ErrorCode = int16_t;
// High word names a string list, low word an item.
using MessageNumber = uint32_t;

constexpr ErrorCode kNoErr = 0;            // silent failure
constexpr ErrorCode kGeneralErr = -1;      // a failure with no more particular cause
constexpr ErrorCode kUserCancelled = -128; // silent: the user cancelled
constexpr ErrorCode kMemFullErr = -108;
constexpr ErrorCode kNilHandleErr = -109;
constexpr ErrorCode kMemWZErr = -111;      // bad block or handle operation
constexpr ErrorCode kResNotFound = -192;
constexpr ErrorCode kEofErr = -39;
constexpr ErrorCode kUnimplemented = ErrorCode(0x8001);

constexpr MessageNumber MakeMessage(uint16_t list, uint16_t item) {
  return (MessageNumber(list) << 16) | item;
}
constexpr uint16_t MessageList(MessageNumber m) { return uint16_t(m >> 16); }
constexpr uint16_t MessageItem(MessageNumber m) { return uint16_t(m & 0xFFFF); }

// Message-number high words with a special meaning.
constexpr uint16_t kMessageIsMenuCommand = 0x0000;
constexpr uint16_t kMessageIsApplicationAlert = 0xFFFF;
constexpr uint16_t kMessageIsErrorText = 0xFFFE;
constexpr uint16_t kMessageIsErrorTextAndRecovery = 0xFFFD;
