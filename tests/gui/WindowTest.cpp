#include <Bitmap.h>
#include <CheckBox.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include <cstring>
#include <future>

#include "Eventually.h"
#include "KitAppFixture.h"
#include "WidgetRegistry.h"
#include "WindowWidget.h"

namespace {

QWidget* WidgetOf(BWindow* window)
{
	return display::WidgetRegistry::Get().Window(window->DisplayId());
}

QWidget* WidgetOf(BView* view)
{
	return display::WidgetRegistry::Get().Widget(view->DisplayId());
}

// A window that records which thread its hooks ran on.
class ProbeWindow : public BWindow {
public:
	// The default flags make a window of fixed size; the resize test passes 0 to get one that can
	// change.
	ProbeWindow(BRect frame, uint32 flags = B_NOT_RESIZABLE | B_NOT_ZOOMABLE)
		: BWindow(frame, "Probe", B_TITLED_WINDOW, flags) {}

	// Refuses the first `refusals` requests and agrees to the next. With refusals = 1 the first
	// call gives 1 > 1, false, and the second 2 > 1, true; with the default 0 the first call
	// already agrees.
	bool QuitRequested() override
	{
		// Stored before the count goes up, so a script that has seen the new count also sees the
		// thread flag that belongs to it.
		quitRequestedOnOwnThread = IsLooperThread();
		return ++quitRequests > refusals;
	}

	// Runs on the window's thread while the script searches the list from another, hence the mutex
	// here and in HasHadSize.
	void FrameResized(float width, float height) override
	{
		std::lock_guard lock(fSizesMutex);
		fSizes.emplace_back(width, height);
	}

	// FrameResized was called with this size; the platform may report other sizes
	// on the way.
	bool HasHadSize(float width, float height)
	{
		std::lock_guard lock(fSizesMutex);
		return std::find(fSizes.begin(), fSizes.end(), std::pair(width, height)) != fSizes.end();
	}

	void MessageReceived(BMessage* message) override
	{
		// Tested first so that a drop goes into the promise whatever its code's place in the order
		// below. Codes from "aaaa" up are the test's own: "mark" and "mine" qualify, as none of
		// their letters sorts before 'a'. The rest goes to BWindow, which needs its system
		// messages.
		if (message->what == B_SIMPLE_DATA)
			dropped.set_value(*message);
		else if (message->what >= FourCC("aaaa"))
			received = message->what;
		else
			BWindow::MessageReceived(message);
	}

	// A plain int, because the tests set it before Show starts the window's thread.
	int refusals = 0;
	std::atomic<int> quitRequests{0};
	std::atomic<bool> quitRequestedOnOwnThread{false};
	std::atomic<uint32> received{0};	// the last of the test's own messages
	// A promise takes one value: a second B_SIMPLE_DATA message to the same window would make
	// set_value throw.
	std::promise<BMessage> dropped;

private:
	std::mutex fSizesMutex;
	// Each reported size is kept, not just the latest, so a poll that comes late still finds a
	// size that was passed through.
	std::vector<std::pair<float, float>> fSizes;
};

}

TEST(Window, ShowAndHideNestAndReachTheScreen)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(200, 100, 400, 450));
	app.RunScript([&] {
		auto visible = [&] { return OnDisplay<bool>([&] { return WidgetOf(window)->isVisible(); }); };
		EXPECT_TRUE(window->IsHidden()) << "a new window is hidden";
		EXPECT_FALSE(visible());

		window->Show();
		EXPECT_FALSE(window->IsHidden());
		EXPECT_TRUE(visible());
		EXPECT_GE(window->Thread(), 0) << "the first Show starts the thread";

		// Hides are counted: two Hides bring the count to 2, the first Show leaves 1 and the
		// window stays hidden, and the second Show reaches 0.
		window->Hide();
		window->Hide();
		window->Show();
		EXPECT_TRUE(window->IsHidden()) << "two hides need two shows";
		EXPECT_FALSE(visible());
		window->Show();
		EXPECT_FALSE(window->IsHidden());
		EXPECT_TRUE(visible());
	});
}

TEST(Window, FrameIsTheContentAreaAndCoversRightMinusLeftPlusOnePixels)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(200, 100, 400, 450));
	app.RunScript([&] {
		window->Show();
		ASSERT_TRUE(window->Lock());
		// A BRect names its first and last pixel, so 200 to 400 is 201 pixels wide and 100 to 450
		// is 351 high, while Bounds gives 400 - 200 = 200 and 450 - 100 = 350. The QRect below
		// takes a width and a height, hence 201 and 351.
		EXPECT_EQ(window->Bounds(), BRect(0, 0, 200, 350));
		EXPECT_EQ(window->Frame(), BRect(200, 100, 400, 450));
		window->Unlock();
		const QRect geometry = OnDisplay<QRect>([&] { return WidgetOf(window)->geometry(); });
		EXPECT_EQ(geometry, QRect(200, 100, 201, 351));
		EXPECT_EQ(OnDisplay<QString>([&] { return WidgetOf(window)->windowTitle(); }), "Probe");
	});
}

TEST(Window, CloseBoxAsksTheWindowOnItsOwnThread)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(10, 10, 100, 100));
	window->refusals = 1;
	const uint32 id = window->DisplayId();
	app.RunScript([&] {
		window->Show();
		auto closeBox = [&] { OnDisplay<bool>([&] { return WidgetOf(window)->close(); }); };

		closeBox();
		ASSERT_TRUE(Eventually([&] { return window->quitRequests.load() >= 1; },
			"the close box to ask the window"));
		EXPECT_TRUE(window->quitRequestedOnOwnThread.load());
		ASSERT_TRUE(window->Lock()) << "a refused close keeps the window";
		window->Unlock();
		EXPECT_TRUE(OnDisplay<bool>([&] { return WidgetOf(window)->isVisible(); }));

		closeBox();
		ASSERT_TRUE(Eventually([&] { return IsGone(window); }, "the window to quit"));
		EXPECT_EQ(OnDisplay<QWidget*>([&] { return display::WidgetRegistry::Get().Window(id); }), nullptr)
			<< "a quit window leaves the screen";
	});
}

// Ctrl+W asks a window that has a close box, as the close box does, and one
// without none; a window's own shortcut for a key comes before the kits'.
TEST(Window, CtrlWAsksAClosableWindowAndAWindowsOwnShortcutComesFirst)
{
	TestApp app;
	auto* closable = new ProbeWindow(BRect(10, 10, 100, 100));
	// More refusals than the test makes requests, so this window outlives each Ctrl+W and can be
	// pressed again.
	closable->refusals = 100;
	auto* fixed = new ProbeWindow(BRect(120, 10, 200, 100),
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE);
	app.RunScript([&] {
		for (ProbeWindow* window : {closable, fixed}) {
			window->AddShortcut('k', B_COMMAND_KEY, new BMessage(FourCC("mark")));
			window->Show();
		}
		auto press = [](ProbeWindow* window, Qt::Key key) {
			OnDisplay<bool>([&] {
				// sendEvent delivers before it returns, so the event can live on the stack.
				QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
				return QApplication::sendEvent(WidgetOf(window), &event);
			});
		};
		// The mark comes after what Ctrl+W did.
		for (ProbeWindow* window : {closable, fixed}) {
			press(window, Qt::Key_W);
			press(window, Qt::Key_K);
			EXPECT_TRUE(vexomat::testing::Eventually(
				[&] { return window->received.load() == FourCC("mark"); }, "the mark"));
		}
		// The marks have arrived by now, and each was queued behind whatever Ctrl+W caused. The
		// counts are therefore settled, and the 0 for the fixed window is a result rather than a
		// look taken too early.
		EXPECT_EQ(closable->quitRequests.load(), 1);
		EXPECT_EQ(fixed->quitRequests.load(), 0) << "a window without a close box was asked";

		// The window is running now, so its shortcuts are changed under its lock; the first ones
		// were added before Show.
		ASSERT_TRUE(closable->Lock());
		closable->AddShortcut('w', B_COMMAND_KEY, new BMessage(FourCC("mine")));
		closable->Unlock();
		press(closable, Qt::Key_W);
		EXPECT_TRUE(vexomat::testing::Eventually(
			[&] { return closable->received.load() == FourCC("mine"); }, "the window's own"));
		// Still 1 from the first Ctrl+W: the window's own shortcut took the key in place of the
		// close request.
		EXPECT_EQ(closable->quitRequests.load(), 1);
	});
}

// A window with nothing else that takes the focus takes it itself or gives it to a
// line of its text, so that its keys reach it; one with a field gives the focus to
// the field.
TEST(Window, AWindowWithNothingToFocusTakesTheFocusItself)
{
	TestApp app;
	auto* bare = new ProbeWindow(BRect(10, 10, 200, 100));
	bare->AddChild(new BStringView(BRect(10, 10, 180, 30), "", "Only words"));
	auto* form = new ProbeWindow(BRect(220, 10, 400, 100));
	form->AddChild(new BTextControl(BRect(10, 10, 170, 25), "name", "Name", "", nullptr));
	app.RunScript([&] {
		for (ProbeWindow* window : {bare, form}) {
			window->Show();
			ASSERT_TRUE(window->Lock());
			window->Activate();
			window->Unlock();
			auto focus = [&] {
				return OnDisplay<QWidget*>([] { return QApplication::focusWidget(); });
			};
			// Activation reaches the platform later than the call, and until then the focus may be
			// nowhere or still in the previous window.
			EXPECT_TRUE(vexomat::testing::Eventually([&] {
				QWidget* focused = focus();
				return focused != nullptr && focused->window() == WidgetOf(window);
			}, "the focus in the window")) << window->Frame().left;
			// Only the form has to pass the focus on to a child; for the bare window either the
			// window itself or a widget inside it will do.
			if (window == form) {
				EXPECT_NE(focus(), WidgetOf(window)) << "the field has the focus";
			}
		}
	});
}

TEST(Window, ResizeOnScreenMovesFollowingViewsAndCallsFrameResized)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(0, 0, 299, 599), 0);
	auto* all = new BView(window->Bounds(), "all", B_FOLLOW_ALL, B_WILL_DRAW);
	auto* right = new BView(BRect(250, 10, 289, 30), "right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, 0);
	auto* fixed = new BView(BRect(10, 10, 60, 30), "fixed", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
	window->AddChild(all);
	all->AddChild(right);
	all->AddChild(fixed);
	// The order is smallest and largest width, then smallest and largest height, each as right -
	// left or bottom - top.
	window->SetSizeLimits(299, 1023, 399, 1023);
	app.RunScript([&] {
		window->Show();
		// Qt counts pixels: 401 x 651 of them is the kit's size 400 x 650.
		OnDisplay<bool>([&] { WidgetOf(window)->resize(401, 651); return true; });
		ASSERT_TRUE(Eventually([&] { return window->HasHadSize(400, 650); },
			"FrameResized with right - left"));

		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(window->Bounds(), BRect(0, 0, 400, 650));
		EXPECT_EQ(all->Frame(), BRect(0, 0, 400, 650));
		// The window grew from 299 to 400, by 101. A view that follows the right edge moves by
		// that much, 250 + 101 = 351 and 289 + 101 = 390, and keeps its width; the one that
		// follows left and top stays where it was.
		EXPECT_EQ(right->Frame(), BRect(351, 10, 390, 30));
		EXPECT_EQ(fixed->Frame(), BRect(10, 10, 60, 30));
		window->Unlock();
		EXPECT_EQ(OnDisplay<QRect>([&] { return WidgetOf(right)->geometry(); }),
			QRect(351, 10, 40, 21));
		// The limits 299 and 399 gain one each when turned into pixels.
		EXPECT_EQ(OnDisplay<QSize>([&] { return WidgetOf(window)->minimumSize(); }),
			QSize(300, 400));
	});
}

TEST(Window, DropBecomesSimpleDataWithTheOfferedTypes)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(0, 0, 199, 199));
	app.RunScript([&] {
		window->Show();
		OnDisplay<bool>([&] {
			// Both events only point to this data, which is enough because they are delivered
			// before the callback returns.
			QMimeData data;
			data.setText("flame me");
			data.setData("text/x-other", "other");
			// As a drag would: it enters the window, then drops.
			QDragEnterEvent enter(QPoint(20, 30), Qt::CopyAction, &data, Qt::LeftButton,
				Qt::NoModifier);
			QCoreApplication::sendEvent(WidgetOf(window), &enter);
			QDropEvent drop(QPointF(20, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
			QCoreApplication::sendEvent(WidgetOf(window), &drop);
			return true;
		});
		// Blocks until MessageReceived has stored its copy of the message on the window's thread.
		const BMessage message = window->dropped.get_future().get();
		EXPECT_EQ(message.what, B_SIMPLE_DATA);
		const void* bytes;
		ssize_t size;
		ASSERT_EQ(message.FindData("text/plain", B_MIME_TYPE, &bytes, &size), B_OK);
		// The data is raw bytes with a separate size, so the string is built from both and does
		// not depend on a closing zero.
		EXPECT_EQ(std::string(static_cast<const char*>(bytes), std::size_t(size)), "flame me");
		ASSERT_EQ(message.FindData("text/x-other", B_MIME_TYPE, &bytes, &size), B_OK);
		EXPECT_EQ(std::string(static_cast<const char*>(bytes), std::size_t(size)), "other");
	});
}

TEST(Window, AMessageForAViewThatIsGoneReachesNoViewThatTookItsAddress)
{
	struct Counting : BView {
		// The counter belongs to the script and is not part of the view, so it can still be read
		// once the view has been destroyed.
		explicit Counting(std::atomic<int>* seen)
			: BView(BRect(0, 0, 9, 9), "counting", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0), fSeen(seen) {}
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 77)
				++*fSeen;
		}
		std::atomic<int>* fSeen;
	};

	TestApp app;
	auto* window = new ProbeWindow(BRect(0, 0, 199, 199));
	app.RunScript([&] {
		window->Show();
		std::atomic<int> first{0};
		std::atomic<int> second{0};
		BMessage message(77);
		// The second view is built in the first one's storage: the same address.
		alignas(Counting) unsigned char storage[sizeof(Counting)];
		// Held until the second view is in place. The window's thread needs this lock to dispatch,
		// so it cannot handle the first message while its target still exists.
		ASSERT_TRUE(window->Lock());
		auto* gone = new (storage) Counting(&first);
		window->AddChild(gone);
		ASSERT_EQ(window->PostMessage(&message, gone), B_OK);
		// Detached before it is destroyed, so that the window keeps no pointer to a dead child.
		window->RemoveChild(gone);
		gone->~Counting();
		auto* taker = new (storage) Counting(&second);
		window->AddChild(taker);
		window->Unlock();

		// Queued after the first, so handled after it.
		ASSERT_EQ(window->PostMessage(&message, taker), B_OK);
		EXPECT_TRUE(Eventually([&] { return second.load() != 0; }, "the message for the new view"));
		ASSERT_GE(second.load(), 1);
		// If the target were matched by address alone, the first message would be counted here as
		// well and the total could reach 2.
		EXPECT_EQ(second.load(), 1) << "the message for the deleted view reached the new one";
		EXPECT_EQ(first.load(), 0);

		// The view lies in the script's own storage and not on the heap. It must leave the window
		// before that storage goes and before the window could delete it as a child, and its
		// destructor is called by hand.
		ASSERT_TRUE(window->Lock());
		window->RemoveChild(taker);
		taker->~Counting();
		window->Unlock();
	});
}

TEST(View, BitmapIsDrawnOnceAtItsSizeFromTheTopLeftAndNullRemovesIt)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(0, 0, 99, 99));
	auto* view = new BView(BRect(0, 0, 19, 19), "banner", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	// Blue ground against a red bitmap tells apart the pixels that the bitmap covers and those it
	// leaves.
	view->SetViewColor(0, 0, 255);
	window->AddChild(view);
	app.RunScript([&] {
		auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, 3, 3), B_RGB32);
		ASSERT_TRUE(bitmap->IsValid());
		// The rectangle 0 to 3 is 4 x 4 pixels, so 16 values of 32 bits fill it; 0xffff0000 is
		// opaque red.
		auto* pixels = static_cast<uint32*>(bitmap->Bits());
		for (int32 i = 0; i < 16; ++i)
			pixels[i] = 0xffff0000u;
		auto pixelAt = [&](int x, int y) {
			return OnDisplay<QRgb>([&] { return WidgetOf(view)->grab().toImage().pixel(x, y); });
		};

		window->Show();
		ASSERT_TRUE(window->Lock());
		view->SetViewBitmap(bitmap.get(), B_FOLLOW_TOP | B_FOLLOW_LEFT, 0);
		view->Invalidate();
		window->Unlock();
		bitmap.reset(); // the view keeps its share of the pixels

		EXPECT_EQ(pixelAt(0, 0), qRgb(255, 0, 0));
		EXPECT_EQ(pixelAt(3, 3), qRgb(255, 0, 0));
		// The bitmap's last pixel is (3, 3), so (4, 4) is the first one past it on the diagonal.
		// Scaling to the 20 x 20 view or tiling would turn it red.
		EXPECT_EQ(pixelAt(4, 4), qRgb(0, 0, 255)) << "the bitmap was scaled or tiled";
		EXPECT_EQ(pixelAt(19, 0), qRgb(0, 0, 255));

		ASSERT_TRUE(window->Lock());
		view->SetViewBitmap(nullptr, B_FOLLOW_TOP | B_FOLLOW_LEFT, 0);
		window->Unlock();
		EXPECT_EQ(pixelAt(0, 0), qRgb(0, 0, 255));
	});
}

TEST(View, StringViewShowsItsTextAlignedInItsHighColourOnItsParentsColour)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(0, 0, 443, 200));
	auto* legal = new BView(window->Bounds(), "foo", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
	legal->SetViewColor(0, 0, 0);
	window->AddChild(legal);
	auto* line = new BStringView(BRect(10, 110, 433, 135), "", "For BeOS");
	line->SetFontSize(18);
	line->SetHighColor(255, 255, 255);
	line->SetAlignment(B_ALIGN_CENTER);
	legal->AddChild(line);
	app.RunScript([&] {
		EXPECT_EQ(line->ViewColor(), make_color(0, 0, 0)) << "takes the parent's view colour";
		// Everything is copied out in one visit to the display, so the script compares plain
		// values and does not touch the label from its own thread.
		struct Shown {
			QString text;
			Qt::Alignment alignment;
			QColor color;
			int pixelSize;
			QRect geometry;
		};
		const Shown shown = OnDisplay<Shown>([&] {
			auto* label = qobject_cast<QLabel*>(WidgetOf(line));
			return Shown{label->text(), label->alignment(),
				label->palette().color(QPalette::WindowText), label->font().pixelSize(),
				label->geometry()};
		});
		EXPECT_EQ(shown.text, "For BeOS");
		EXPECT_TRUE(shown.alignment & Qt::AlignHCenter);
		EXPECT_EQ(shown.color, QColor(255, 255, 255));
		EXPECT_EQ(shown.pixelSize, 18);
		// 433 - 10 + 1 = 424 pixels wide and 135 - 110 + 1 = 26 high.
		EXPECT_EQ(shown.geometry, QRect(10, 110, 424, 26));

		ASSERT_TRUE(window->Lock());
		line->SetText("changed");
		window->Unlock();
		EXPECT_EQ(OnDisplay<QString>([&] { return qobject_cast<QLabel*>(WidgetOf(line))->text(); }),
			"changed");
	});
}

TEST(View, ControlsDrawTheirTextInTheHighColourTheyHadWhenAttached)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(0, 0, 199, 59));
	auto* box = new BCheckBox(BRect(10, 10, 190, 25), "box", "Red label", nullptr);
	// Set before AddChild, because the colour the box has when it is attached is the one under
	// test.
	box->SetHighColor(255, 0, 0);
	window->AddChild(box);
	app.RunScript([&] {
		window->Show();
		// Red strokes, and none of the black a label has by default (the focus
		// ring, should the box have the focus, is blue).
		const auto colours = [&] {
			return OnDisplay<std::pair<bool, bool>>([&] {
				QWidget* shown = WidgetOf(box);
				const QImage image = WidgetOf(window)->grab(shown->geometry()).toImage();
				bool red = false;
				bool black = false;
				for (int y = 0; y < image.height(); ++y) {
					// Starts one control height from the left, 16 pixels for a box from 10 to 25,
					// to pass over the square with its check mark and look at the label alone.
					for (int x = image.height(); x < image.width(); ++x) {
						const QColor colour = image.pixelColor(x, y);
						// The limits leave room for smoothed letter edges, whose pixels are
						// mixtures of the text colour and the ground.
						red = red || (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60);
						black = black || std::max({colour.red(), colour.green(), colour.blue()}) < 40;
					}
				}
				return std::pair(red, black);
			});
		};
		EXPECT_TRUE(Eventually([&] { return colours().first; }, "the label drawn red"));
		EXPECT_FALSE(colours().second) << "no black is left in the label";
	});
}

TEST(View, TextControlFieldIsWhiteWithAGreyBorderThatTurnsBlueWithTheFocus)
{
	TestApp app;
	auto* window = new ProbeWindow(BRect(0, 0, 199, 59));
	auto* name = new BTextControl(BRect(10, 10, 190, 25), "name", "Name", "Mr. Bozo", nullptr);
	name->SetDivider(60);
	name->SetFontSize(10);
	auto* other = new BTextControl(BRect(10, 35, 190, 50), "other", "Other", "", nullptr);
	window->AddChild(name);
	window->AddChild(other);
	app.RunScript([&] {
		struct Look {
			QRgb border, inside, corner;
			bool textDark;
			int pixelSize;
			int defaultPixelSize;
		};
		auto look = [&](BTextControl* control) {
			return OnDisplay<Look>([&] {
				// The control's widget holds label and field together; only the line edit inside
				// it is grabbed, so coordinates start at the field's own border.
				auto* field = WidgetOf(control)->findChild<QLineEdit*>();
				const QImage image = field->grab().toImage();
				bool dark = false;
				for (int x = 0; x < image.width() && !dark; ++x) {
					for (int y = 2; y < image.height() - 2 && !dark; ++y)
						dark = qGray(image.pixel(x, y)) < 64;
				}
				// The border is sampled halfway down the left edge, the inside three pixels from
				// the right edge, beyond the short text, and the corner at the bottom right.
				return Look{image.pixel(0, image.height() / 2),
					image.pixel(image.width() - 3, image.height() / 2),
					image.pixel(image.width() - 1, image.height() - 1), dark,
					QFontInfo(field->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize()};
			});
		};
		// The border of `control` reaches `color` (the focus moves in its own time).
		auto borderBecomes = [&](BTextControl* control, QRgb color) {
			return Eventually([&] { return look(control).border == color; }, "the border's colour");
		};
		window->Show();
		ASSERT_TRUE(window->Lock());
		window->Activate();
		name->MakeFocus();
		window->Unlock();
		EXPECT_TRUE(borderBecomes(name, qRgb(0, 0, 229))) << "the focused field has a blue border";
		const Look focused = look(name);
		EXPECT_EQ(focused.inside, qRgb(255, 255, 255));
		EXPECT_TRUE(focused.textDark) << "the text is drawn in black";
		// The field keeps the program's default font; the size goes to the label.
		EXPECT_EQ(focused.pixelSize, focused.defaultPixelSize);

		ASSERT_TRUE(window->Lock());
		// Focus is taken from the first field by giving it to the second; the checks below still
		// look at the first.
		other->MakeFocus();
		window->Unlock();
		EXPECT_TRUE(borderBecomes(name, qRgb(128, 128, 128))) << "without the focus it is grey";
		const Look plain = look(name);
		EXPECT_EQ(plain.corner, qRgb(128, 128, 128));
		EXPECT_EQ(plain.inside, qRgb(255, 255, 255));
		EXPECT_TRUE(plain.textDark);
	});
}
