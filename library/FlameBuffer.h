// FlameBuffer: the text the library composes a flame in, in memory of the C
// library's malloc, so that the finished text is handed to the caller as it is,
// without a copy. It offers what the composition needs of a text (Composition.h).
// When memory runs out it stops growing and says so; it never throws and never
// aborts. It is not a string class for anything else.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <String.h>
#include <UpperCase.h>

class FlameBuffer {
public:
	FlameBuffer() = default;
	FlameBuffer(const FlameBuffer&) = delete;
	FlameBuffer& operator=(const FlameBuffer&) = delete;
	~FlameBuffer() { std::free(fData); }

	std::size_t Size() const { return fSize; }
	bool Failed() const { return fFailed; }

	void AppendBytes(const char* bytes, std::size_t count)
	{
		if (count == 0 || (count > fCapacity - fSize && !Grow(count)))
			return;
		std::memcpy(fData + fSize, bytes, count);
		fSize += count;
	}
	void Append(const char* text) { AppendBytes(text, std::strlen(text)); }
	void Append(char c) { AppendBytes(&c, 1); }

	void Truncate(std::size_t size)
	{
		if (size < fSize)
			fSize = size;
	}

	void Reserve(std::size_t capacity)
	{
		if (capacity > fCapacity)
			Resize(capacity);
	}

	// As BString does (UpperCase.h): a capital may be longer or shorter than its
	// small letter, so a tail that is not all ASCII is written anew.
	void ToUpperFrom(std::size_t offset)
	{
		if (offset >= fSize)
			return;
		const std::size_t count = fSize - offset;
		if (UpperCaseAscii(fData + offset, count))
			return;
		const std::size_t upper = UpperCaseUtf8(fData + offset, count, nullptr);
		char* const copy = static_cast<char*>(std::malloc(count));
		if (copy == nullptr || (upper > count && !Grow(upper - count))) {
			std::free(copy);
			Fail();
			return;
		}
		std::memcpy(copy, fData + offset, count);
		fSize = offset + UpperCaseUtf8(copy, count, fData + offset);
		std::free(copy);
	}

	// Hands the text over, NUL-terminated, for the caller to free(); null when
	// memory ran out. The buffer is empty afterwards.
	char* Release(std::size_t* size)
	{
		if (fFailed || (fData == nullptr && !Resize(0)))
			return nullptr;
		fData[fSize] = '\0';
		char* const data = fData;
		*size = fSize;
		fData = nullptr;
		fSize = fCapacity = 0;
		return data;
	}

private:
	bool Grow(std::size_t count)
	{
		if (fFailed)
			return false;
		const std::size_t needed = fSize + count;
		if (needed < fSize)
			return Fail();
		std::size_t capacity = fCapacity < 256 ? 256 : fCapacity;
		while (capacity < needed)
			capacity = capacity * 2 > capacity ? capacity * 2 : needed;
		return Resize(capacity);
	}

	// Capacity counts the bytes of text; one more is kept for the final NUL.
	bool Resize(std::size_t capacity)
	{
		if (fFailed)
			return false;
		if (capacity + 1 == 0)
			return Fail();
		void* const data = std::realloc(fData, capacity + 1);
		if (data == nullptr)
			return Fail();
		fData = static_cast<char*>(data);
		fCapacity = capacity;
		return true;
	}

	bool Fail()
	{
		fFailed = true;
		return false;
	}

	char* fData = nullptr;
	std::size_t fSize = 0;
	std::size_t fCapacity = 0;
	bool fFailed = false;
};
