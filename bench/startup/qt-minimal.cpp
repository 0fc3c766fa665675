// The smallest Qt 6 Widgets program with a window like the options window: the
// yardstick for the program's start-up time and memory.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
	QApplication application(argc, argv);
	QWidget window;
	window.setWindowTitle("Vexomat");
	window.setGeometry(200, 100, 201, 351);
	window.show();
	return application.exec();
}
