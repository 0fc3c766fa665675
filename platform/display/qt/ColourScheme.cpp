/*
 * Turns what the person chose on the desktop into one palette, a look and a focus colour, and
 * answers which colour a view should be drawn in. From picks or builds a palette, raises weak text
 * contrast where the desktop's choice or a dark preference supplied it, and derives the focus
 * colour from the result. Set stores that scheme in the one shared object and hands its palette to
 * Qt; Current reads the same object. The colour queries then choose between a view's own colours
 * and the palette by the stored look.
 */
#include "ColourScheme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>


namespace display {

namespace {

QColor KitColor(rgb_color color)
{
	return QColor(color.red, color.green, color.blue, color.alpha);
}

constexpr double kTextContrast = 4.5;
constexpr double kHighTextContrast = 7.0;
constexpr double kFocusContrast = 3.0;

// Each text role and the ground it is drawn on.
constexpr std::array<std::pair<QPalette::ColorRole, QPalette::ColorRole>, 5> kTextPairs{{
	{QPalette::WindowText, QPalette::Window},
	{QPalette::Text, QPalette::Base},
	{QPalette::ButtonText, QPalette::Button},
	{QPalette::HighlightedText, QPalette::Highlight},
	{QPalette::ToolTipText, QPalette::ToolTipBase},
}};
// Disabled is left out, so deliberately dim disabled text neither lowers the measured contrast nor
// gets strengthened.
constexpr std::array<QPalette::ColorGroup, 2> kShownGroups{QPalette::Active, QPalette::Inactive};

double Luminance(const QColor& colour)
{
	const auto channel = [](double value) {
		return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
	};
	// The weights add up to 1, so black gives 0 and white 1. Alpha plays no part.
	return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
		+ 0.0722 * channel(colour.blueF());
}

QColor Mix(const QColor& one, const QColor& other, double share)
{
	// A share of 0 gives `one` and 1 gives `other`; 60 and 16 at 0.5 give 38. The result is opaque
	// whatever alpha the inputs had.
	const auto channel = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
	return QColor(channel(one.red(), other.red()), channel(one.green(), other.green()),
		channel(one.blue(), other.blue()));
}

// Text that falls short of `least` on its ground becomes black or white, whichever
// stands out more; a ground too mid-toned for either moves away from the text.
void Strengthen(QPalette& palette, double least)
{
	for (const QPalette::ColorGroup group : kShownGroups) {
		for (const auto& [textRole, groundRole] : kTextPairs) {
			QColor text = palette.color(group, textRole);
			QColor ground = palette.color(group, groundRole);
			if (ColourScheme::Contrast(text, ground) >= least)
				continue;
			// For 4.5:1 one of the two is enough on its own: black needs a ground luminance of at
			// least 0.175, white at most about 0.183. For 7:1 neither reaches it between 0.1 and
			// 0.3, and the ground has to move.
			text = ColourScheme::Contrast(Qt::black, ground)
					>= ColourScheme::Contrast(Qt::white, ground)
				? QColor(Qt::black) : QColor(Qt::white);
			const QColor away = text == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
			// Each step mixes from the palette's unchanged ground, so the shares do not pile up.
			// Step 20 is the pure opposite of the text, 21:1, which bounds the search.
			for (int step = 1; ColourScheme::Contrast(text, ground) < least && step <= 20; step++)
				ground = Mix(palette.color(group, groundRole), away, step / 20.0);
			palette.setColor(group, textRole, text);
			// Each ground role belongs to one pair in kTextPairs, so moving it cannot spoil a pair
			// already handled.
			palette.setColor(group, groundRole, ground);
		}
	}
}

const QPalette& FusionPalette()
{
	static const QPalette palette = [] {
		const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
		return fusion->standardPalette();
	}();
	return palette;
}

// Fusion's, with a selection deep enough for white text on it at 4.5:1.
QPalette KitPalette()
{
	QPalette palette = FusionPalette();
	for (const QPalette::ColorGroup group : kShownGroups)
		palette.setColor(group, QPalette::Highlight, QColor(38, 110, 160));
	return palette;
}

// Filled by position, and every member is a QColor: two values swapped in a caller still compile.
struct Colours {
	QColor window, windowText, base, text, button, highlight, highlightedText, light, dark,
		disabledText;
};

QPalette PaletteOf(const Colours& c)
{
	// This constructor fills all three colour groups, Disabled included; the lines after it refine
	// the shown groups and then dim Disabled.
	QPalette palette(c.windowText, c.button, c.light, c.dark, Mix(c.button, c.dark, 0.5),
		c.text, c.light, c.base, c.window);
	for (const QPalette::ColorGroup group : kShownGroups) {
		palette.setColor(group, QPalette::ButtonText, c.windowText);
		palette.setColor(group, QPalette::Highlight, c.highlight);
		palette.setColor(group, QPalette::HighlightedText, c.highlightedText);
		palette.setColor(group, QPalette::AlternateBase, Mix(c.base, c.window, 0.5));
		palette.setColor(group, QPalette::ToolTipBase, c.base);
		palette.setColor(group, QPalette::ToolTipText, c.text);
		palette.setColor(group, QPalette::PlaceholderText, c.disabledText);
		palette.setColor(group, QPalette::Shadow, c.dark);
		palette.setColor(group, QPalette::Midlight, Mix(c.button, c.light, 0.5));
	}
	for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text,
			QPalette::ButtonText, QPalette::HighlightedText})
		palette.setColor(QPalette::Disabled, role, c.disabledText);
	palette.setColor(QPalette::Disabled, QPalette::Base, c.window);
	return palette;
}

QPalette DarkPalette()
{
	// White on this highlight is the weakest pair, at about 6:1. That is below 7, so From gives a
	// dark preference the Chosen look; a highlight deep enough for 7:1 would make it HighContrast,
	// and views would lose their own colours.
	return PaletteOf({QColor(48, 48, 48), QColor(232, 232, 232), QColor(32, 32, 32),
		QColor(232, 232, 232), QColor(60, 60, 60), QColor(48, 100, 170), Qt::white,
		QColor(88, 88, 88), QColor(16, 16, 16), QColor(150, 150, 150)});
}

QPalette HighContrastPalette(bool dark)
{
	if (dark) {
		return PaletteOf({Qt::black, Qt::white, Qt::black, Qt::white, Qt::black,
			QColor(255, 255, 0), Qt::black, Qt::white, Qt::white, QColor(160, 160, 160)});
	}
	return PaletteOf({Qt::white, Qt::black, Qt::white, Qt::black, Qt::white,
		QColor(0, 0, 160), Qt::white, Qt::black, Qt::black, QColor(96, 96, 96)});
}

bool IsDark(const QPalette& palette)
{
	// Compares the ground with its text instead of a fixed threshold; equal luminances count as
	// light.
	return Luminance(palette.color(QPalette::Window))
		< Luminance(palette.color(QPalette::WindowText));
}

// The first of the palette's own marks that stands out from every ground a ring
// goes over, else black or white.
QColor FocusOf(const QPalette& palette)
{
	const auto least = [&palette](const QColor& mark) {
		double value = ColourScheme::Contrast(mark, palette.color(QPalette::Window));
		for (const QPalette::ColorRole ground : {QPalette::Base, QPalette::Button})
			value = std::min(value, ColourScheme::Contrast(mark, palette.color(ground)));
		return value;
	};
	// With DarkPalette the highlight reaches only about 2.2:1 on the window, so the ring takes the
	// window text's light grey, about 9:1 on its worst ground, the button.
	for (const QColor& mark : {palette.color(QPalette::Highlight),
			palette.color(QPalette::WindowText), palette.color(QPalette::Text)}) {
		if (least(mark) >= kFocusContrast)
			return mark;
	}
	return least(Qt::black) >= least(Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

// Built on first use from an empty Choice, the kits' look, so Current works before any Set. Set
// assigns into this object: a reference from Current stays valid but then shows the new scheme.
ColourScheme& Shown()
{
	static ColourScheme scheme = ColourScheme::From({});
	return scheme;
}

}

ColourScheme::ColourScheme(Look look, QPalette palette, QColor focus)
	:
	fLook(look),
	fPalette(std::move(palette)),
	fFocus(focus)
{
}

ColourScheme ColourScheme::From(const Choice& choice)
{
	if (choice.highContrast) {
		// Under high contrast a desktop palette only helps to decide between dark and light; its
		// colours are not used.
		const bool dark = choice.preferDark || (choice.palette && IsDark(*choice.palette));
		QPalette palette = HighContrastPalette(dark);
		return ColourScheme(Look::HighContrast, palette, FocusOf(palette));
	}
	if (choice.palette || choice.preferDark) {
		// The desktop's palette wins over the dark preference, even when it is a light one.
		QPalette palette = choice.palette ? *choice.palette : DarkPalette();
		// Measured before strengthening: a palette that already has 7:1 on every pair is treated
		// as high contrast without the person asking for it.
		const bool high = LeastTextContrast(palette) >= kHighTextContrast;
		Strengthen(palette, high ? kHighTextContrast : kTextContrast);
		return ColourScheme(high ? Look::HighContrast : Look::Chosen, palette, FocusOf(palette));
	}
	return ColourScheme(Look::Kit, KitPalette(), QColor(0, 0, 229));
}

const ColourScheme& ColourScheme::Current()
{
	return Shown();
}

void ColourScheme::Set(const ColourScheme& scheme)
{
	// Stored before setPalette, because the change events Qt sends can make widgets ask Current
	// for colours, and they would get the old ones.
	Shown() = scheme;
	QApplication::setPalette(scheme.Palette());
}

bool ColourScheme::KeepsOwn(rgb_color viewColor, bool hasViewColor) const
{
	// Kit keeps a view's colours even without a view colour, so viewColor must hold a usable value
	// then too. HighContrast keeps none.
	return fLook == Look::Kit || (fLook == Look::Chosen && hasViewColor && viewColor != kPanelGrey);
}

QColor ColourScheme::Ground(rgb_color viewColor, bool hasViewColor) const
{
	return KeepsOwn(viewColor, hasViewColor) ? KitColor(viewColor)
		: fPalette.color(QPalette::Window);
}

QColor ColourScheme::Ink(rgb_color high, rgb_color viewColor, bool hasViewColor,
	QPalette::ColorRole role) const
{
	// The same test as in Ground: pass both the same view colour and flag, or text and ground may
	// come from different sources.
	return KeepsOwn(viewColor, hasViewColor) ? KitColor(high) : fPalette.color(role);
}

QColor ColourScheme::Kit(QColor kit, QPalette::ColorRole role, QPalette::ColorGroup group) const
{
	return fLook == Look::Kit ? kit : fPalette.color(group, role);
}

QColor ColourScheme::ButtonTint() const
{
	// Read from Fusion's palette because KitPalette has replaced the highlight in fPalette.
	return fLook == Look::Kit ? FusionPalette().color(QPalette::Highlight)
		: fPalette.color(QPalette::Highlight);
}

QColor ColourScheme::Edge() const
{
	const QColor window = fPalette.color(QPalette::Window);
	const QColor text = fPalette.color(QPalette::WindowText);
	// In DarkPalette, 48 and 232 at 0.6 give a grey of 158.
	return fLook == Look::HighContrast ? text : Mix(window, text, 0.6);
}

double ColourScheme::Contrast(const QColor& one, const QColor& other)
{
	// The 0.05 keeps the divisor above zero; black on white gives 1.05 / 0.05 = 21, and equal
	// colours give 1. The order of the arguments does not matter.
	const double a = Luminance(one) + 0.05;
	const double b = Luminance(other) + 0.05;
	return std::max(a, b) / std::min(a, b);
}

double ColourScheme::LeastTextContrast(const QPalette& palette)
{
	// 21 is the highest ratio there is, so the first pair can only lower it or leave it.
	double least = 21;
	for (const QPalette::ColorGroup group : kShownGroups) {
		for (const auto& [text, ground] : kTextPairs)
			least = std::min(least, Contrast(palette.color(group, text), palette.color(group, ground)));
	}
	return least;
}

}
