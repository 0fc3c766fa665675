// Inside the display, main thread only: the colours every window is drawn in, and
// how the kits' own colours map onto them. With nothing chosen by the person it is
// the kits' look; with a desktop palette, a dark preference or high contrast it is
// that choice, the kits' defaults taking its colours, text and ground together.
// It does not find out what was chosen (DesktopSettings does) and draws nothing.
// This header includes Qt; only files of display/ include it.
#pragma once

#include <QColor>
#include <QPalette>

#include <optional>

#include "Display.h"

namespace display {

// A view's widget that draws colours of its own beyond its view's (a field's
// ground): told when the colour scheme changes, after its palette has.
class Recoloured {
public:
	virtual void SchemeChanged() = 0;

protected:
	~Recoloured() = default;
};

class ColourScheme {
public:
	enum class Look { Kit, Chosen, HighContrast };

	// What the person chose, as the desktop says it.
	struct Choice {
		// The platform theme's palette, when it is one of its own (not Qt's default).
		std::optional<QPalette> palette;
		bool preferDark = false;
		bool highContrast = false;

		bool operator==(const Choice&) const = default;
	};

	static ColourScheme From(const Choice& choice);
	// The one the windows are drawn in now; after Set, the widget registry repaints
	// every view in it.
	static const ColourScheme& Current();
	static void Set(const ColourScheme& scheme);

	Look Kind() const { return fLook; }
	// Every widget's palette: text on its ground at 4.5:1, 7:1 under high contrast.
	const QPalette& Palette() const { return fPalette; }

	// A view's ground and its text (role Text for a field or text view, WindowText
	// for the rest): the view's own colours where the scheme keeps them, else the
	// scheme's, both at once.
	QColor Ground(rgb_color viewColor, bool hasViewColor) const;
	QColor Ink(rgb_color high, rgb_color viewColor, bool hasViewColor,
		QPalette::ColorRole role) const;
	// A colour the kits draw with (a border, a bevel): `kit` in the kits' look, else
	// the scheme's colour for that role.
	QColor Kit(QColor kit, QPalette::ColorRole role,
		QPalette::ColorGroup group = QPalette::Active) const;
	// The keyboard focus ring: 3:1 or more against every ground it is drawn over.
	QColor Focus() const { return fFocus; }
	// What a default button is tinted with: in the kits' look the colour the kits'
	// buttons always had, not the deeper one that selected text is shown on.
	QColor ButtonTint() const;
	// The edge of a control (a check box's box, a button) over the window's ground,
	// at 3:1 or more; only a chosen scheme needs one beyond the style's own.
	QColor Edge() const;

	static double Contrast(const QColor& one, const QColor& other);
	// The contrast every text/ground pair of `palette` reaches at the least.
	static double LeastTextContrast(const QPalette& palette);

private:
	ColourScheme(Look look, QPalette palette, QColor focus);

	// A program's own ground (not the kits' panel grey) keeps its text colour too.
	bool KeepsOwn(rgb_color viewColor, bool hasViewColor) const;

	Look fLook;
	QPalette fPalette;
	QColor fFocus;
};

}
