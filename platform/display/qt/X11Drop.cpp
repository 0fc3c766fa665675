// Drops from other programs on X11, received by the display itself.
//
// Qt fetches a drop's data (QXcbClipboard::getSelection) on the main thread and
// waits there for every step of the transfer, for as long as it takes, giving up
// after 5 s without an answer; nothing is drawn meanwhile. So the display watches
// the XDND messages Qt gets (XdndWatch.h), asks for every offered type at the
// moment of the drop and receives the data on a thread of its own
// (SelectionTransfer.h). When everything has come, the drop message goes to the
// window through the command queue, drops in the order they were made
// (DropOrder.h).
#include "X11Drop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Display.h"
#include "DropOrder.h"
#include "SelectionTransfer.h"
#include "XdndWatch.h"
// Last: its names (None, Window, Status, ...) would clash with ours above.
#include <X11/Xlib.h>

namespace display {

namespace {

// A transfer's thread, and the descriptor that cancels it. Main thread only.
struct Running {
	std::thread thread;
	int cancelFd = -1;
};

struct Drops {
	std::unique_ptr<XdndWatch> watch;
	std::string displayName;
	std::map<uint64, Running> running;
};

Drops& TheDrops()
{
	static Drops drops;
	return drops;
}

// On the main thread: joins the transfer's thread and posts what arrived, in the
// order the drops were made.
void DropArrived(uint64 sequence, uint32 window, Dropped dropped)
{
	Drops& drops = TheDrops();
	auto it = drops.running.find(sequence);
	if (it == drops.running.end())
		return;
	it->second.thread.join();
	close(it->second.cancelFd);
	drops.running.erase(it);
	DropOrder::Get().Arrived(sequence, window, std::move(dropped));
}

}

void X11WatchDrops()
{
	Drops& drops = TheDrops();
	if (drops.watch != nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
		return;
	auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
	if (x11 == nullptr || x11->connection() == nullptr || x11->display() == nullptr)
		return;
	drops.displayName = DisplayString(x11->display());
	drops.watch = std::make_unique<XdndWatch>(x11->connection());
	qApp->installNativeEventFilter(drops.watch.get());
}

bool X11ReceiveDrop(WId native, uint32 window, QPointF where)
{
	Drops& drops = TheDrops();
	XdndOffer offer;
	if (drops.watch == nullptr || !drops.watch->TakeDrop(xcb_window_t(native), &offer))
		return false;
	std::unique_ptr<SelectionTransfer> transfer = SelectionTransfer::Ask(drops.displayName, offer,
		window, where);
	const int cancelFd = eventfd(0, EFD_CLOEXEC);
	if (transfer == nullptr || cancelFd < 0) {
		if (cancelFd >= 0)
			close(cancelFd);
		return false;
	}
	const uint64 sequence = DropOrder::Get().Take();
	Running& running = drops.running[sequence];
	running.cancelFd = cancelFd;
	running.thread = std::thread([transfer = std::move(transfer), cancelFd, sequence]() mutable {
		auto dropped = std::make_shared<Dropped>();
		if (!transfer->Receive(cancelFd, dropped.get()))
			return;
		const uint32 target = transfer->TargetWindow();
		transfer.reset();
		Post(RunOnDisplay{[sequence, target, dropped] {
			DropArrived(sequence, target, std::move(*dropped));
		}});
	});
	return true;
}

void X11EndDrops()
{
	Drops& drops = TheDrops();
	for (auto& [sequence, running] : drops.running) {
		const uint64_t one = 1;
		while (write(running.cancelFd, &one, sizeof one) < 0 && errno == EINTR) {
		}
	}
	for (auto& [sequence, running] : drops.running) {
		running.thread.join();
		close(running.cancelFd);
	}
	drops.running.clear();
	DropOrder::Get().Clear();
	if (drops.watch != nullptr && qApp != nullptr)
		qApp->removeNativeEventFilter(drops.watch.get());
	drops.watch.reset();
}

}
