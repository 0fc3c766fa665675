// Inside the display, main thread only: news that assistive technology tells a
// person wherever the focus is (a flame that arrives in a window behind, a status
// line's new text). Qt 6.4 has no announcement to send; a screen reader says a
// notification as soon as it shows, so the news is a notification that shows
// nothing (a pixel's size, transparent) and is shown anew for each piece of news.
// In a hidden window it is said when the window shows.
// This header includes Qt; only files of display/ include it.
#pragma once

class QString;
class QWidget;

namespace display {

// `within` is any widget of the window the news is about.
void Announce(QWidget* within, const QString& news);

}
