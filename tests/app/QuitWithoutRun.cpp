// The fallback quit: the application object is deleted although Run() never ran
// to its end, so the base destructor would be the one to quit the windows. The
// banner images must still go only after every window thread has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <Bitmap.h>
#include <LooperPort.h>

#include "AboutWindow.h"
#include "AppTest.h"
#include "OptionState.h"

using namespace std::chrono_literals;

MyApplication& MyApplicationTestAccess::Of()
{
	return *my_app;
}

TEST(QuitWithoutRun, TheBannerImagesOutliveEveryWindowThread)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	MyApplication* app = new MyApplication();
	my_app = app;
	AboutWindow* about = MyApplicationTestAccess::About();
	const std::shared_ptr<BPrivate::LooperPort> aboutPort = about->Port();
	MyApplicationTestAccess::DecodeBanner();
	// Nothing else holds the first frame's pixels (the window never showed): they
	// expire exactly when its image is released.
	ASSERT_NE(MyApplicationTestAccess::Picture(0), nullptr);
	const std::weak_ptr<const PixelBuffer> frame = MyApplicationTestAccess::Picture(0)->Pixels();

	// While this thread holds the about window's lock, that window's thread cannot
	// end: an image released meanwhile is released under a living window.
	std::promise<void> held;
	std::atomic<bool> releasedUnderLivingWindow{false};
	std::thread holder([&] {
		ASSERT_TRUE(about->Lock());
		held.set_value();
		releasedUnderLivingWindow = !static_cast<bool>(vexomat::testing::Never(
			[&] { return frame.expired(); }, "the image released while the window lives", 2s));
		about->Unlock();
	});
	held.get_future().wait();

	delete app;
	my_app = nullptr;
	holder.join();
	EXPECT_FALSE(releasedUnderLivingWindow.load())
		<< "the images went while the about window's thread could still show a frame";
	EXPECT_TRUE(frame.expired()) << "the images were never released";
	EXPECT_TRUE(aboutPort->IsGone());
}
