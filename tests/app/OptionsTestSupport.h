// What the options window's tests share: its views found in the view tree (in
// the order they were attached), the composer's body as that window holds it,
// and the "Insert Text" lines the program writes on every hand-over, which tell
// how many flames have been composed (two lines each).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <Box.h>
#include <Button.h>
#include <CheckBox.h>
#include <MenuField.h>
#include <RadioButton.h>
#include <TextControl.h>
#include <TextView.h>

#include "AppTest.h"
#include "Composition.h"
#include "OptionState.h"

namespace apptest {

// Reads the options window's state under its lock.
template <typename F>
auto OptionsLocked(F read)
{
	MyWindow* window = Options();
	EXPECT_TRUE(window->Lock());
	auto value = read(window);
	window->Unlock();
	return value;
}

// The background view's children in the order of attachment.
enum Child {
	kName, kTarget, kPhD, kPro, kK12, kFusion, kPutz, kShaking, kAOL, kFlame, kAbout,
	kBox, kChildCount
};

inline BView* ChildOf(MyWindow* window, Child child)
{
	BView* back = window->FindView("BackGround");
	return back != nullptr ? back->ChildAt(child) : nullptr;
}

inline uint32 IdOf(Child child)
{
	return OptionsLocked([child](MyWindow* w) {
		BView* view = ChildOf(w, child);
		return view != nullptr ? view->DisplayId() : 0u;
	});
}

inline int32 ValueOf(Child child)
{
	return OptionsLocked([child](MyWindow* w) {
		auto* control = dynamic_cast<BControl*>(ChildOf(w, child));
		return control != nullptr ? control->Value() : -1;
	});
}

inline std::string TextOf(Child child)
{
	return OptionsLocked([child](MyWindow* w) {
		auto* field = dynamic_cast<BTextControl*>(ChildOf(w, child));
		return field != nullptr ? std::string(field->Text()) : std::string("?");
	});
}

// The option state that the window's thread writes, read under its lock.
inline int TitlesNow()
{
	return OptionsLocked([](MyWindow*) { return vPHD; });
}

inline int StyleNow()
{
	return OptionsLocked([](MyWindow*) { return style; });
}

// The composer's text view: the first BTextView in its view tree.
inline BTextView* FindTextView(BView* view)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (auto* text = dynamic_cast<BTextView*>(child))
			return text;
		if (BTextView* found = FindTextView(child))
			return found;
	}
	return nullptr;
}

inline std::string ComposerBody()
{
	MyTWindow* window = Composer();
	EXPECT_TRUE(window->Lock());
	std::string body;
	for (int32 i = 0; i < window->CountChildren(); i++) {
		if (BTextView* text = FindTextView(window->ChildAt(i))) {
			body = text->Text();
			break;
		}
	}
	window->Unlock();
	return body;
}

inline uint32 ComposerTextViewId()
{
	MyTWindow* window = Composer();
	EXPECT_TRUE(window->Lock());
	uint32 id = 0;
	for (int32 i = 0; i < window->CountChildren() && id == 0; i++) {
		if (BTextView* text = FindTextView(window->ChildAt(i)))
			id = text->DisplayId();
	}
	window->Unlock();
	return id;
}

// Keeps what the program writes to its standard output in a file, for as long as
// it lives; Lines() counts the lines equal to `line`.
class StdoutCapture {
public:
	StdoutCapture()
	{
		std::fflush(stdout);
		char path[] = "/tmp/vexomat-options-stdout.XXXXXX";
		fFile = mkstemp(path);
		unlink(path);
		fSaved = dup(STDOUT_FILENO);
		dup2(fFile, STDOUT_FILENO);
	}

	// What the test itself wrote meanwhile (the test framework's reports) goes on
	// to the real standard output.
	~StdoutCapture()
	{
		std::fflush(stdout);
		dup2(fSaved, STDOUT_FILENO);
		std::string rest;
		const std::string all = All();
		for (std::size_t at = 0; at < all.size();) {
			std::size_t end = all.find('\n', at);
			end = end == std::string::npos ? all.size() : end + 1;
			if (all.compare(at, end - at, "Insert Text\n") != 0)
				rest.append(all, at, end - at);
			at = end;
		}
		std::fwrite(rest.data(), 1, rest.size(), stdout);
		std::fflush(stdout);
		close(fSaved);
		close(fFile);
	}

	std::string All() const
	{
		std::string all;
		char buffer[4096];
		for (off_t at = 0;;) {
			const ssize_t got = pread(fFile, buffer, sizeof buffer, at);
			if (got <= 0)
				break;
			all.append(buffer, std::size_t(got));
			at += got;
		}
		return all;
	}

	int Lines(const std::string& line) const
	{
		const std::string all = All();
		int count = 0;
		for (std::size_t at = 0; (at = all.find(line + "\n", at)) != std::string::npos;
			at += line.size() + 1)
			count++;
		return count;
	}

	// Flames composed since the capture began.
	int Flames() const { return Lines("Insert Text") / 2; }

private:
	int fFile = -1;
	int fSaved = -1;
};

// Waits until the flame after the `before` ones is in the composer: its two lines
// on standard output, then its text in the body. Each line comes just before its
// text goes in (the first empties the body, the second brings the flame), so the
// lines alone do not say the flame is there yet.
inline ::testing::AssertionResult FlameArrives(const StdoutCapture& out, int before,
	std::chrono::milliseconds deadline = vexomat::testing::kEventuallyDeadline)
{
	::testing::AssertionResult printed = EventuallyOnDisplay(
		[&] { return out.Flames() == before + 1; }, "the flame on standard output", deadline);
	if (!printed)
		return printed;
	return EventuallyOnDisplay([] { return !ComposerBody().empty(); }, "the flame in the composer",
		deadline);
}

// Presses the flame button and waits until the flame is in the composer.
inline bool PressFlame(const StdoutCapture& out)
{
	const int before = out.Flames();
	if (!Click(IdOf(kFlame)))
		return false;
	return FlameArrives(out, before);
}

// Replaces a text field's text as a user does: select all, then type.
inline void ReplaceText(Child field, const std::string& text)
{
	const uint32 id = IdOf(field);
	ASSERT_TRUE(TypeText(id, ""));
	ASSERT_TRUE(PressKey(Options()->DisplayId(), Key::A, kControl));
	if (text.empty())
		ASSERT_TRUE(PressKey(Options()->DisplayId(), Key::Backspace));
	else
		ASSERT_TRUE(TypeText(id, text));
	ASSERT_TRUE(EventuallyOnDisplay([&] { return TextOf(field) == text; }, "the field's text"));
}

}	// namespace apptest
