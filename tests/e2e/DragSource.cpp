// vexomat-drag-source: a second X client for the end-to-end tests that offers a
// drag, the way an editor or a browser does. It shows one window titled
// "vexomat-drag-source"; pressing the mouse button in it starts the drag, and the
// program ends a few seconds after the drag is over (the target fetches the data
// meanwhile): exit status 0 when the drop was taken, 1 when it was refused.
//
//   vexomat-drag-source --text TEXT     offers TEXT as text/plain (UTF-8)
//   vexomat-drag-source --text-file F   offers the bytes of file F as text/plain
//   vexomat-drag-source --urls URL...   offers only a URI list (files or links)
//
// It drags with Qt (QDrag), as Qt programs do, unless the first arguments are
//   --xdnd [--chunk BYTES] [--die-after BYTES] [--pause-ms MS] [--announce BYTES]
//          [--types TYPE,...]
// which drag with its own XDND code instead, as GTK programs and browsers do
// (XdndSource.cpp): exactly the types named (text as text/plain;charset=utf-8,
// UTF8_STRING and text/plain; links as text/uri-list alone), and data bigger than
// a chunk (256 KiB unless told) in pieces. --die-after ends the program abruptly
// once that many bytes went in pieces, as a program that crashes mid-transfer;
// --pause-ms waits that long before each piece, as a slow program does;
// --announce gives that size for data sent in pieces instead of the true one;
// --types offers the bytes under these type names instead.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "XdndSource.h"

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
		// For a test to wait for before it lets go: the target takes the drop.
		connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
			if (action != Qt::IgnoreAction)
				std::fprintf(stderr, "vexomat-drag-source: the target accepts\n");
		});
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

// The --xdnd way: no Qt on screen at all.
int RunXdnd(int argc, char** argv)
{
	XdndOptions options;
	QStringList types;
	int i = 2;
	for (; i + 1 < argc; i += 2) {
		const std::string option = argv[i];
		if (option == "--chunk")
			options.chunk = std::strtoull(argv[i + 1], nullptr, 10);
		else if (option == "--die-after")
			options.dieAfter = std::strtoull(argv[i + 1], nullptr, 10);
		else if (option == "--pause-ms")
			options.pauseMs = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
		else if (option == "--announce")
			options.announce = std::strtoull(argv[i + 1], nullptr, 10);
		else if (option == "--types")
			types = QString::fromUtf8(argv[i + 1]).split(QLatin1Char(','));
		else
			break;
	}
	const std::string mode = i < argc ? argv[i] : "";
	XdndOffer offer;
	if ((mode == "--text" || mode == "--text-file") && i + 2 == argc) {
		offer.bytes = argv[i + 1];
		if (mode == "--text-file") {
			std::ifstream file(argv[i + 1], std::ios::binary);
			offer.bytes.assign(std::istreambuf_iterator<char>(file), {});
		}
		offer.types = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
	} else if (mode == "--urls" && i + 1 < argc) {
		for (int u = i + 1; u < argc; u++)
			offer.bytes += std::string(argv[u]) + "\r\n";
		offer.types = {"text/uri-list"};
	} else {
		std::fprintf(stderr, "usage: vexomat-drag-source --xdnd [--chunk BYTES]"
			" [--die-after BYTES] [--pause-ms MS] [--announce BYTES] [--types TYPE,...]"
			" --text TEXT | --text-file FILE | --urls URL...\n");
		return 2;
	}
	if (!types.isEmpty()) {
		offer.types.clear();
		for (const QString& type : types)
			offer.types.push_back(type.toStdString());
	}
	return RunXdndSource(offer, options);
}

}

int main(int argc, char** argv)
{
	if (argc > 1 && std::string(argv[1]) == "--xdnd")
		return RunXdnd(argc, argv);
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
	return QApplication::exec();
}
