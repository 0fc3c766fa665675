// vexomat-drag-source: a second X client for the end-to-end tests that offers a
// drag, the way an editor or a browser does. It shows one window titled
// "vexomat-drag-source"; pressing the mouse button in it starts the drag, and the
// program ends a few seconds after the drag is over (the target fetches the data
// meanwhile): exit status 0 when the drop was taken, 1 when it was refused.
//
//   vexomat-drag-source --text TEXT     offers TEXT as text/plain (UTF-8)
//   vexomat-drag-source --text-file F   offers the bytes of file F as text/plain
//   vexomat-drag-source --urls URL...   offers only a URI list (files or links)
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class Source : public QLabel {
public:
	explicit Source(QMimeData* (*make)(const QStringList&), QStringList args)
		: QLabel(QStringLiteral("Drag from here")), fMake(make), fArgs(std::move(args))
	{
		setWindowTitle(QStringLiteral("vexomat-drag-source"));
		setAlignment(Qt::AlignCenter);
		setFixedSize(200, 120);
	}

protected:
	void mousePressEvent(QMouseEvent* event) override
	{
		if (event->button() != Qt::LeftButton)
			return;
		auto* drag = new QDrag(this);
		drag->setMimeData(fMake(fArgs));
		const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
		std::printf("drop %s\n", action == Qt::IgnoreAction ? "refused" : "taken");
		std::fflush(stdout);
		// The drop target asks for the data only after the drag is over here:
		// stay a while to answer it.
		const int status = action == Qt::IgnoreAction ? 1 : 0;
		QTimer::singleShot(3000, [status] { QApplication::exit(status); });
	}

private:
	QMimeData* (*fMake)(const QStringList&);
	QStringList fArgs;
};

QMimeData* Text(const QStringList& args)
{
	auto* data = new QMimeData;
	data->setText(args.value(0));
	return data;
}

QMimeData* TextFile(const QStringList& args)
{
	auto* data = new QMimeData;
	QFile file(args.value(0));
	if (file.open(QIODevice::ReadOnly))
		data->setData(QStringLiteral("text/plain"), file.readAll());
	return data;
}

QMimeData* Urls(const QStringList& args)
{
	auto* data = new QMimeData;
	QList<QUrl> urls;
	for (const QString& arg : args)
		urls.append(QUrl(arg));
	data->setUrls(urls);
	return data;
}

}

int main(int argc, char** argv)
{
	QApplication app(argc, argv);
	QStringList args = QApplication::arguments().mid(1);
	const QString mode = args.value(0);
	args.removeFirst();
	QMimeData* (*make)(const QStringList&) = nullptr;
	if (mode == QLatin1String("--text") && args.size() == 1)
		make = Text;
	else if (mode == QLatin1String("--text-file") && args.size() == 1)
		make = TextFile;
	else if (mode == QLatin1String("--urls") && !args.isEmpty())
		make = Urls;
	if (make == nullptr) {
		std::fprintf(stderr, "usage: vexomat-drag-source --text TEXT | --text-file FILE"
			" | --urls URL...\n");
		return 2;
	}
	Source source(make, args);
	source.move(700, 600);
	source.show();
	return app.exec();
}
