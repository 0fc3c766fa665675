// The smallest Qt 6 Widgets programs with a window like the options window: the
// yardsticks for the program's start-up time and memory.
//   (no argument)  an empty window
//   --label        the window with one line of text, so fonts get loaded
//   --line-edit    the window with one text field, so fonts, the text layout and
//                  an input method's side get loaded
//   --form         the window with the options window's kinds of controls in plain
//                  Qt: two text fields, a menu, a group of three radio buttons,
//                  three check boxes and two buttons
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <time.h>
#include <unistd.h>

namespace {

// As the program does when VEXOMAT_FIRST_PAINT_FD names a descriptor: once the
// window's first frame has been painted, the CLOCK_MONOTONIC time in microseconds.
class FirstPaint : public QObject {
public:
	bool eventFilter(QObject* object, QEvent* event) override
	{
		if (event->type() == QEvent::Paint && !fNoted) {
			fNoted = true;
			QTimer::singleShot(0, [] {
				const char* fd = std::getenv("VEXOMAT_FIRST_PAINT_FD");
				if (fd == nullptr)
					return;
				timespec now{};
				clock_gettime(CLOCK_MONOTONIC, &now);
				char line[32];
				const int length = std::snprintf(line, sizeof line, "%lld\n",
					(long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
				[[maybe_unused]] const ssize_t written = write(std::atoi(fd), line,
					std::size_t(length));
			});
		}
		return QObject::eventFilter(object, event);
	}

private:
	bool fNoted = false;
};

}

int main(int argc, char* argv[])
{
	const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
	const bool lineEdit = argc > 1 && std::strcmp(argv[1], "--line-edit") == 0;
	const bool form = argc > 1 && std::strcmp(argv[1], "--form") == 0;
	QApplication application(argc, argv);
	QWidget window;
	window.setWindowTitle("Vexomat");
	window.setGeometry(200, 100, 201, 351);
	if (label)
		(new QLabel("Your name", &window))->setGeometry(10, 10, 90, 16);
	if (lineEdit)
		(new QLineEdit("Yours truly", &window))->setGeometry(100, 10, 90, 16);
	if (form) {
		int y = 10;
		for (const char* text : {"Your name", "Recipient's name"}) {
			(new QLabel(text, &window))->setGeometry(10, y, 90, 16);
			(new QLineEdit("Yours truly", &window))->setGeometry(100, y, 90, 16);
			y += 25;
		}
		auto* titles = new QComboBox(&window);
		for (const char* item : {"0", "1", "2", "3", "4", "5", "6"})
			titles->addItem(item);
		titles->setGeometry(100, 60, 40, 16);
		(new QGroupBox("Flame Style", &window))->setGeometry(5, 105, 191, 86);
		y = 120;
		for (const char* text : {"Educated", "K-12", "Cold Fusion"}) {
			(new QRadioButton(text, &window))->setGeometry(10, y, 181, 16);
			y += 20;
		}
		y = 200;
		for (const char* text : {"Putz! trailer", "Disbelief footnote", "AOL compatability"}) {
			(new QCheckBox(text, &window))->setGeometry(10, y, 181, 16);
			y += 20;
		}
		(new QPushButton("Flame that asshole", &window))->setGeometry(10, 300, 141, 26);
		(new QPushButton("?", &window))->setGeometry(160, 300, 31, 26);
	}
	FirstPaint firstPaint;
	window.installEventFilter(&firstPaint);
	window.show();
	return QApplication::exec();
}
