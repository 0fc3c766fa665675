/*
 * Holds a bitmap's memory, given at construction or made on first demand: Bits() calls Wait(),
 * which has Fill() run the filler and then reads the outcome from fState.
 */
#include "PixelBuffer.h"

#include <new>
#include <utility>

PixelBuffer::PixelBuffer(int32 width, int32 height, int32 bytesPerRow, color_space space,
	std::unique_ptr<uint8[]> bits)
	:
	fWidth(width),
	fHeight(height),
	fBytesPerRow(bytesPerRow),
	fColorSpace(space),
	fBits(std::move(bits))
{
}

PixelBuffer::PixelBuffer(int32 width, int32 height, int32 bytesPerRow, color_space space,
	Filler filler)
	:
	PixelBuffer(width, height, bytesPerRow, space, std::unique_ptr<uint8[]>())
{
	fFiller = std::move(filler);
	fState.store(State::Lazy, std::memory_order_relaxed);
}

void PixelBuffer::Fill() const
{
	// Threads that arrive meanwhile wait here. The filler must not ask this buffer for its pixels,
	// or it would wait for itself.
	std::call_once(fFillOnce, [this] {
		std::unique_ptr<uint8[]> bits(new (std::nothrow) uint8[Length()]);
		const bool ok = bits != nullptr && fFiller(bits.get());
		fFiller = nullptr;
		if (ok)
			fBits = std::move(bits);
		// Stored after fBits is set: the release pairs with the acquire in Wait(), so a thread
		// that sees Filled also sees the pixels.
		fState.store(ok ? State::Filled : State::Failed, std::memory_order_release);
	});
}

bool PixelBuffer::Wait() const
{
	State state = fState.load(std::memory_order_acquire);
	if (state == State::Lazy) {
		Fill();
		state = fState.load(std::memory_order_acquire);
	}
	return state == State::Filled;
}
