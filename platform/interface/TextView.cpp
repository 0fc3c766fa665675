#include "TextView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Message.h>
#include <TextEncoding.h>
#include <DisplayCommands.h>

#include "WindowInput.h"

namespace {

std::size_t SequenceLength(unsigned char lead)
{
	if (lead < 0xc0)
		return 1;
	if (lead < 0xe0)
		return 2;
	if (lead < 0xf0)
		return 3;
	return 4;
}

// UTF-16 units of the character that starts with this byte.
std::size_t Units(unsigned char lead)
{
	return lead >= 0xf0 ? 2 : 1;
}

std::size_t UnitsOf(const char* text, std::size_t length)
{
	std::size_t units = 0;
	for (std::size_t i = 0; i < length; i += SequenceLength(static_cast<unsigned char>(text[i])))
		units += Units(static_cast<unsigned char>(text[i]));
	return units;
}

}

// The text as UTF-8 in a gap buffer. The screen names places in UTF-16 units, so
// the gap also knows how many units lie before it: a change next to the previous
// one moves the gap by a few bytes, and costs nothing that grows with the text.
// Text() closes the gap at the end, once, when the whole text is asked for.
// A text set by the program is shared with the screen's copy of it until the first
// edit, so that a big text is not held twice over.
class BTextView::Buffer {
public:
	void SetTo(std::shared_ptr<const std::string> text)
	{
		fShared = std::move(text);
		std::vector<char>().swap(fBytes);
		fGapStart = fGapEnd = fGapUnits = 0;
	}

	std::size_t Length() const
	{
		return fShared != nullptr ? fShared->size() : fBytes.size() - (fGapEnd - fGapStart);
	}

	void Replace(std::size_t at, std::size_t removed, const char* text, std::size_t length)
	{
		Own();
		MoveGapTo(at);
		for (std::size_t units = 0; units < removed && fGapEnd < fBytes.size();) {
			const unsigned char lead = static_cast<unsigned char>(fBytes[fGapEnd]);
			units += Units(lead);
			fGapEnd = std::min(fBytes.size(), fGapEnd + SequenceLength(lead));
		}
		if (fGapEnd - fGapStart < length + 1)
			Grow(length + 1);
		if (length > 0)
			std::memcpy(fBytes.data() + fGapStart, text, length);
		fGapStart += length;
		fGapUnits += UnitsOf(text, length);
	}

	const char* Contiguous()
	{
		if (fShared != nullptr)
			return fShared->c_str();
		MoveGapTo(static_cast<std::size_t>(-1));
		fBytes[fGapStart] = '\0';
		return fBytes.data();
	}

	// The text for the screen to keep: the shared one while it is unedited, else a
	// copy.
	std::shared_ptr<const std::string> Share()
	{
		if (fShared != nullptr)
			return fShared;
		const char* text = Contiguous();
		return std::make_shared<const std::string>(text, Length());
	}

private:
	static constexpr std::size_t kSpare = 4096;

	// The text into a gap buffer of its own, the gap at its end.
	void Own()
	{
		if (fShared == nullptr)
			return;
		const std::string& text = *fShared;
		fBytes.assign(text.size() + kSpare, '\0');
		std::memcpy(fBytes.data(), text.data(), text.size());
		fGapStart = text.size();
		fGapEnd = fBytes.size();
		fGapUnits = UnitsOf(text.data(), text.size());
		fShared.reset();
	}

	void MoveGapTo(std::size_t units)
	{
		if (units > fGapUnits) {
			std::size_t end = fGapEnd;
			std::size_t at = fGapUnits;
			while (at < units && end < fBytes.size()) {
				const unsigned char lead = static_cast<unsigned char>(fBytes[end]);
				at += Units(lead);
				end = std::min(fBytes.size(), end + SequenceLength(lead));
			}
			const std::size_t count = end - fGapEnd;
			std::memmove(fBytes.data() + fGapStart, fBytes.data() + fGapEnd, count);
			fGapStart += count;
			fGapEnd = end;
			fGapUnits = at;
		} else if (units < fGapUnits) {
			std::size_t start = fGapStart;
			std::size_t at = fGapUnits;
			while (at > units && start > 0) {
				--start;
				while (start > 0 && (static_cast<unsigned char>(fBytes[start]) & 0xc0) == 0x80)
					--start;
				at -= Units(static_cast<unsigned char>(fBytes[start]));
			}
			const std::size_t count = fGapStart - start;
			std::memmove(fBytes.data() + fGapEnd - count, fBytes.data() + start, count);
			fGapEnd -= count;
			fGapStart = start;
			fGapUnits = at;
		}
	}

	void Grow(std::size_t needed)
	{
		const std::size_t after = fBytes.size() - fGapEnd;
		const std::size_t gap = std::max(needed, fBytes.size() / 2 + kSpare);
		std::vector<char> bytes(fGapStart + gap + after);
		std::memcpy(bytes.data(), fBytes.data(), fGapStart);
		std::memcpy(bytes.data() + fGapStart + gap, fBytes.data() + fGapEnd, after);
		fBytes.swap(bytes);
		fGapEnd = fGapStart + gap;
	}

	std::shared_ptr<const std::string> fShared;
	std::vector<char> fBytes = std::vector<char>(kSpare);
	std::size_t fGapStart = 0;
	std::size_t fGapEnd = kSpare;
	std::size_t fGapUnits = 0;
};

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fBuffer(std::make_unique<Buffer>()),
	fTextRect(textRect)
{
}

BTextView::~BTextView() = default;

void BTextView::MessageReceived(BMessage* message)
{
	if (message->what != BPrivate::kTextViewEdited) {
		BView::MessageReceived(message);
		return;
	}
	if (uint32(message->FindInt32("generation")) != fGeneration)
		return;	// made against a text that has been replaced since
	const int32 at = message->FindInt32("at");
	const int32 removed = message->FindInt32("removed");
	const void* data = nullptr;
	ssize_t size = 0;
	if (at < 0 || removed < 0
		|| message->FindData("text", B_STRING_TYPE, &data, &size) != B_OK || size < 0)
		return;
	fBuffer->Replace(std::size_t(at), std::size_t(removed), static_cast<const char*>(data),
		std::size_t(size));
}

void BTextView::SetText(const char* text, const text_run_array* runs)
{
	SetText(text, text != nullptr ? int32(std::strlen(text)) : 0, runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array*)
{
	// The screen breaks the line at a CR too, and counts a CR LF pair as one
	// place; the view keeps what the screen shows, so that edits made on it land
	// where they were made and the text sent is the text seen.
	auto valid = std::make_shared<std::string>(text != nullptr && length > 0
		? with_lf_line_ends(to_valid_utf8_string(text, std::size_t(length))) : std::string());
	fBuffer->SetTo(valid);
	++fGeneration;
	SendCommand(display::SetTextViewText{DisplayId(), std::move(valid),
		fGeneration});
}

const char* BTextView::Text() const
{
	return fBuffer->Contiguous();
}

int32 BTextView::TextLength() const
{
	return int32(fBuffer->Length());
}

void BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	SendCommand(display::SetTextViewTextRect{DisplayId(), rect});
}

void BTextView::MakeEditable(bool editable)
{
	fEditable = editable;
	SendCommand(display::SetTextViewEditable{DisplayId(), editable});
}

void BTextView::GetFontAndColor(int32, BFont* font, rgb_color* color) const
{
	if (font != nullptr) {
		*font = fFont;
		font->SetSize(FontSize());
	}
	if (color != nullptr)
		*color = HighColor();
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
	if (font != nullptr && (mode & B_FONT_FAMILY_AND_STYLE)) {
		fFont.SetFamilyAndStyle(font->Family(), font->Style());
		SendCommand(display::SetTextViewFontFamily{DisplayId(),
			fFont.Family()});
	}
	if (font != nullptr && (mode & B_FONT_SIZE))
		SetFontSize(font->Size());
	if (color != nullptr)
		SetHighColor(*color);
}

void BTextView::SetFontAndColor(int32, int32, const BFont* font, uint32 mode,
	const rgb_color* color)
{
	SetFontAndColor(font, mode, color);
}

display::Command BTextView::CreateCommand() const
{
	display::ViewSpec desc;
	FillSpec(desc);
	return display::CreateTextView{std::move(desc), fBuffer->Share(),
		fGeneration, fTextRect, fFont.Family(), fEditable};
}
