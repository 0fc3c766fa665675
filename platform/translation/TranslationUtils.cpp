#include "TranslationUtils.h"

#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>
#include <vector>

#include <turbojpeg.h>

#include <Resources.h>

namespace {

struct DecoderDeleter {
	void operator()(void* handle) const { tjDestroy(handle); }
};
using Decoder = std::unique_ptr<void, DecoderDeleter>;

// Pixel memory for a decoded image, not cleared: the decoder writes every byte.
template<class... Pending>
std::shared_ptr<PixelBuffer> NewPixels(int width, int height, Pending... pending)
{
	if (width <= 0 || height <= 0 || width > BBitmap::kMaxDimension
		|| height > BBitmap::kMaxDimension)
		return nullptr;
	const int32 bytesPerRow = width * 4;
	std::unique_ptr<uint8[]> bits(new (std::nothrow) uint8[std::size_t(bytesPerRow) * height]);
	if (bits == nullptr)
		return nullptr;
	return std::make_shared<PixelBuffer>(width, height, bytesPerRow, B_RGB32, std::move(bits),
		pending...);
}

bool LooksLikeJPEG(const unsigned char* data, std::size_t length)
{
	return length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Decodes a whole JPEG image into `pixels` (width x height, B_RGB32). Warnings
// count as failures: libjpeg turns truncated or damaged data into a partly grey
// picture with a warning, and a banner frame is better missing than shown half
// broken.
bool DecodeJPEGInto(void* decoder, const unsigned char* data, std::size_t length,
	uint8* pixels, int width, int bytesPerRow, int height)
{
	// TJPF_BGRA is the B_RGB32 byte order with the fourth byte always 255.
	return tjDecompress2(decoder, data, static_cast<unsigned long>(length), pixels, width,
			bytesPerRow, height, TJPF_BGRA, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) == 0;
}

// A JPEG image as a bitmap. When `data` lives as long as the program (a
// resource), the pixels are decoded when first asked for, and the whole image is
// checked here at an eighth of its size: that reads every byte of the compressed
// data the way the full decode does (a damaged image fails here, as it would
// there) but leaves out most of the pixel work. Otherwise it is decoded at once.
BBitmap* DecodeJPEG(const unsigned char* data, std::size_t length, bool dataStays)
{
	if (length > ULONG_MAX)
		return nullptr;
	Decoder decoder(tjInitDecompress());
	if (decoder == nullptr)
		return nullptr;

	int width = 0;
	int height = 0;
	int subsampling = 0;
	int colorspace = 0;
	if (tjDecompressHeader3(decoder.get(), data, static_cast<unsigned long>(length), &width,
			&height, &subsampling, &colorspace) != 0)
		return nullptr;
	if (width <= 0 || height <= 0 || width > BBitmap::kMaxDimension
		|| height > BBitmap::kMaxDimension)
		return nullptr;
	const int32 bytesPerRow = width * 4;
	if (!dataStays) {
		std::shared_ptr<PixelBuffer> pixels = NewPixels(width, height);
		if (pixels == nullptr
			|| !DecodeJPEGInto(decoder.get(), data, length, pixels->BitsToFill(), width,
				bytesPerRow, height))
			return nullptr;
		return new BBitmap(BRect(0, 0, width - 1, height - 1), std::move(pixels));
	}

	const tjscalingfactor eighth{1, 8};
	const int smallWidth = TJSCALED(width, eighth);
	const int smallHeight = TJSCALED(height, eighth);
	std::unique_ptr<uint8[]> small(
		new (std::nothrow) uint8[std::size_t(smallWidth) * 4 * std::size_t(smallHeight)]);
	if (small == nullptr
		|| !DecodeJPEGInto(decoder.get(), data, length, small.get(), smallWidth,
			smallWidth * 4, smallHeight))
		return nullptr;
	small.reset();

	auto pixels = std::make_shared<PixelBuffer>(width, height, bytesPerRow, B_RGB32,
		[data, length, width, height, bytesPerRow](uint8* bits) {
			Decoder full(tjInitDecompress());
			return full != nullptr
				&& DecodeJPEGInto(full.get(), data, length, bits, width, bytesPerRow, height);
		});
	return new BBitmap(BRect(0, 0, width - 1, height - 1), std::move(pixels));
}

// The width and height in a JPEG image's frame header, without decoding: the
// markers are walked up to the first start-of-frame.
bool JPEGSize(const unsigned char* data, std::size_t length, int* width, int* height)
{
	std::size_t at = 2;
	while (at + 4 <= length) {
		if (data[at] != 0xFF)
			return false;
		const unsigned char marker = data[at + 1];
		if (marker == 0xFF) {
			++at;
			continue;
		}
		const std::size_t size = std::size_t(data[at + 2]) << 8 | data[at + 3];
		if (size < 2)
			return false;
		const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4
			&& marker != 0xC8 && marker != 0xCC;
		if (startOfFrame) {
			if (size < 7 || at + 2 + size > length)
				return false;
			*height = data[at + 5] << 8 | data[at + 6];
			*width = data[at + 7] << 8 | data[at + 8];
			return true;
		}
		at += 2 + size;
	}
	return false;
}

// Images decoded ahead, on a worker thread, one after the other with one decoder
// handle, while the program goes on starting; GetBitmap waits for its image's
// pixels (PixelBuffer). The worker ends when nothing is left to decode; the last
// one is joined at exit.
class Decoding {
public:
	static Decoding& Get()
	{
		static Decoding decoding;
		return decoding;
	}

	~Decoding()
	{
		std::thread last;
		{
			std::lock_guard lock(fMutex);
			last = std::move(fWorker);
		}
		if (last.joinable())
			last.join();
	}

	void Add(type_code type, int32 id, const unsigned char* data, std::size_t length,
		std::shared_ptr<PixelBuffer> pixels)
	{
		std::thread finished;
		{
			std::lock_guard lock(fMutex);
			fAhead.emplace_back(type, id, pixels);
			fJobs.push_back(Job{data, length, std::move(pixels)});
			if (fRunning)
				return;
			finished = std::move(fWorker);
			fRunning = true;
			fWorker = std::thread([this] { Work(); });
		}
		if (finished.joinable())
			finished.join();
	}

	// The pixels being decoded ahead for that resource, once; null when none are.
	std::shared_ptr<PixelBuffer> Take(type_code type, int32 id)
	{
		std::lock_guard lock(fMutex);
		for (auto it = fAhead.begin(); it != fAhead.end(); ++it) {
			if (std::get<0>(*it) == type && std::get<1>(*it) == id) {
				std::shared_ptr<PixelBuffer> pixels = std::move(std::get<2>(*it));
				fAhead.erase(it);
				return pixels;
			}
		}
		return nullptr;
	}

private:
	struct Job {
		const unsigned char* data;
		std::size_t length;
		std::shared_ptr<PixelBuffer> pixels;
	};

	void Work()
	{
		for (;;) {
			Job job;
			{
				std::lock_guard lock(fMutex);
				if (fJobs.empty()) {
					fRunning = false;
					return;
				}
				job = std::move(fJobs.front());
				fJobs.pop_front();
			}
			if (fDecoder == nullptr)
				fDecoder.reset(tjInitDecompress());
			// TJPF_BGRA is the B_RGB32 byte order with the fourth byte always 255.
			const bool ok = fDecoder != nullptr
				&& tjDecompress2(fDecoder.get(), job.data, static_cast<unsigned long>(job.length),
					job.pixels->BitsToFill(), job.pixels->Width(), job.pixels->BytesPerRow(),
					job.pixels->Height(),
					TJPF_BGRA, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) == 0;
			job.pixels->Filled(ok);
		}
	}

	std::mutex fMutex;
	std::deque<Job> fJobs;
	std::vector<std::tuple<type_code, int32, std::shared_ptr<PixelBuffer>>> fAhead;
	bool fRunning = false;
	std::thread fWorker;
	// Used by one worker at a time only.
	Decoder fDecoder;
};

}	// namespace

BBitmap* BTranslationUtils::GetBitmap(uint32 type, int32 id)
{
	if (std::shared_ptr<PixelBuffer> ahead = Decoding::Get().Take(type, id)) {
		if (ahead->Bits() == nullptr)
			return nullptr;
		const int32 width = ahead->Width();
		const int32 height = ahead->Height();
		return new BBitmap(BRect(0, 0, width - 1, height - 1), std::move(ahead));
	}
	std::size_t length = 0;
	const void* data = find_resource(type, id, &length);
	const auto* bytes = static_cast<const unsigned char*>(data);
	if (bytes == nullptr || !LooksLikeJPEG(bytes, length))
		return nullptr;
	return DecodeJPEG(bytes, length, true);
}

void BTranslationUtils::DecodeAhead()
{
	for (const resource_entry& entry : app_resources()) {
		int width = 0;
		int height = 0;
		std::shared_ptr<PixelBuffer> pixels;
		if (LooksLikeJPEG(entry.begin, entry.Size())
			&& JPEGSize(entry.begin, entry.Size(), &width, &height))
			pixels = NewPixels(width, height, PixelBuffer::Pending{});
		if (pixels != nullptr)
			Decoding::Get().Add(entry.type, entry.id, entry.begin, entry.Size(), std::move(pixels));
	}
}

BBitmap* BTranslationUtils::GetBitmap(const void* data, std::size_t length)
{
	const auto* bytes = static_cast<const unsigned char*>(data);
	if (bytes == nullptr || !LooksLikeJPEG(bytes, length))
		return nullptr;
	return DecodeJPEG(bytes, length, false);
}
