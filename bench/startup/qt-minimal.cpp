// The smallest Qt 6 Widgets program with a window like the options window: the
// yardstick for the program's start-up time and memory. Empty, or with one label.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
	QApplication application(argc, argv);
	QWidget window;
	window.setWindowTitle("Vexomat");
	window.setGeometry(200, 100, 201, 351);
	// With --label the window shows one line of text, so fonts are loaded as in any
	// window with words in it.
	QLabel label("Your name", &window);
	label.setVisible(argc > 1 && std::strcmp(argv[1], "--label") == 0);
	window.show();
	return application.exec();
}
