// Basic integer types and status codes of the support kit.
// The program relies on status_t results where 0 (B_OK) means success and every
// error is negative.
#pragma once

#include <cstdint>

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using status_t = int32;
using bigtime_t = int64;
using type_code = uint32;

// Every error is negative; the values are ours and mean nothing outside this program.
enum : status_t {
	B_OK = 0,
	B_NO_ERROR = 0,
	B_ERROR = -1,
	B_NO_MEMORY = -2,
	B_BAD_VALUE = -3,
	B_BAD_TYPE = -4,
	B_BAD_INDEX = -5,
	B_NAME_NOT_FOUND = -6,
	B_BAD_THREAD_ID = -7,
	B_NO_MORE_THREADS = -8,
	B_TIMED_OUT = -9,
	B_CANCELED = -10,
	B_BUSY = -11,
	B_NOT_ALLOWED = -12,
	B_ENTRY_NOT_FOUND = -13,
	B_BAD_PORT_ID = -14,
};

// Four-character codes, first character in the most significant byte.
constexpr uint32 FourCC(const char (&code)[5])
{
	return (uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16)
		| (uint32(uint8(code[2])) << 8) | uint32(uint8(code[3]));
}
