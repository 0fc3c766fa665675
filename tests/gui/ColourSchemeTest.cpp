// The colours the windows are drawn in, for each thing a person may choose: the
// kits' own with nothing chosen; otherwise the choice, whole, with every text on its
// ground at 4.5:1 (7:1 under high contrast) and the focus ring at 3:1 over every
// ground, even where the desktop's palette falls short.
#include <QPalette>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColourScheme.h"

namespace {

using display::ColourScheme;
using Look = ColourScheme::Look;

QPalette PaletteOf(QColor window, QColor text, QColor base, QColor highlight,
	QColor highlighted)
{
	QPalette palette(text, window, window.lighter(), window.darker(), window.darker(120),
		text, text, base, window);
	for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
		palette.setColor(group, QPalette::Highlight, highlight);
		palette.setColor(group, QPalette::HighlightedText, highlighted);
		palette.setColor(group, QPalette::ButtonText, text);
		palette.setColor(group, QPalette::ToolTipBase, base);
		palette.setColor(group, QPalette::ToolTipText, text);
	}
	return palette;
}

struct Case {
	std::string name;
	ColourScheme::Choice choice;
	Look look;
};

std::vector<Case> Cases()
{
	const QPalette darker = PaletteOf(QColor(0x22, 0x20, 0x20), Qt::white,
		QColor(0x3d, 0x3d, 0x3d), QColor(0x12, 0x60, 0x8a), QColor(0xf9, 0xf9, 0xf9));
	const QPalette blackAndYellow = PaletteOf(Qt::black, Qt::white, Qt::black,
		QColor(255, 255, 0), Qt::black);
	// Grey on grey, and white on a pale selection: a theme that asks too little.
	const QPalette faint = PaletteOf(QColor(200, 200, 200), QColor(150, 150, 150),
		QColor(220, 220, 220), QColor(120, 170, 220), Qt::white);
	return {
		{"a dark theme", {darker, false, false}, Look::Chosen},
		{"a high-contrast theme", {blackAndYellow, false, false}, Look::HighContrast},
		{"a faint theme", {faint, false, false}, Look::Chosen},
		{"the dark preference", {std::nullopt, true, false}, Look::Chosen},
		{"a theme and the dark preference", {darker, true, false}, Look::Chosen},
		{"GNOME's high contrast", {std::nullopt, false, true}, Look::HighContrast},
		{"GNOME's high contrast, dark", {std::nullopt, true, true}, Look::HighContrast},
		{"GNOME's high contrast over a theme", {faint, false, true}, Look::HighContrast},
	};
}

constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};

TEST(ColourScheme, NothingChosenKeepsTheKitsLook)
{
	const ColourScheme scheme = ColourScheme::From({});
	EXPECT_EQ(scheme.Kind(), Look::Kit);
	EXPECT_EQ(scheme.Ground(display::kPanelGrey, true), QColor(216, 216, 216));
	EXPECT_EQ(scheme.Ink(kBlack, display::kPanelGrey, true, QPalette::WindowText),
		QColor(Qt::black));
	EXPECT_EQ(scheme.Ink(kBlue, kBlack, true, QPalette::WindowText), QColor(0, 0, 255));
	EXPECT_EQ(scheme.Kit(QColor(128, 128, 128), QPalette::Mid), QColor(128, 128, 128));
	EXPECT_EQ(scheme.Focus(), QColor(0, 0, 229));
	const QPalette& palette = scheme.Palette();
	EXPECT_EQ(palette.color(QPalette::Window), QColor(239, 239, 239));
	// Selected text is the one pair the kits' look deepens.
	EXPECT_GE(ColourScheme::Contrast(palette.color(QPalette::HighlightedText),
		palette.color(QPalette::Highlight)), 4.5);
}

TEST(ColourScheme, EveryChoiceIsTakenWholeAndReadable)
{
	for (const Case& c : Cases()) {
		SCOPED_TRACE(c.name);
		const ColourScheme scheme = ColourScheme::From(c.choice);
		const QPalette& palette = scheme.Palette();
		const bool high = c.look == Look::HighContrast;
		EXPECT_EQ(scheme.Kind(), c.look);
		EXPECT_GE(ColourScheme::LeastTextContrast(palette), high ? 7.0 : 4.5);
		for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base,
				QPalette::Button})
			EXPECT_GE(ColourScheme::Contrast(scheme.Focus(), palette.color(ground)), 3.0);
		// The kits' grey and default text take the scheme's, together.
		EXPECT_EQ(scheme.Ground(display::kPanelGrey, true), palette.color(QPalette::Window));
		EXPECT_EQ(scheme.Ink(kBlack, display::kPanelGrey, true, QPalette::WindowText),
			palette.color(QPalette::WindowText));
		EXPECT_EQ(scheme.Ink(kBlack, {}, false, QPalette::Text), palette.color(QPalette::Text));
		// A program's own ground and text: kept together, or under high contrast
		// given up together.
		EXPECT_EQ(scheme.Ground(kBlack, true),
			high ? palette.color(QPalette::Window) : QColor(Qt::black));
		EXPECT_EQ(scheme.Ink(kBlue, kBlack, true, QPalette::WindowText),
			high ? palette.color(QPalette::WindowText) : QColor(0, 0, 255));
	}
}

TEST(ColourScheme, AThemeAndTheDarkPreferenceShowTheTheme)
{
	const QPalette theme = PaletteOf(QColor(0x22, 0x20, 0x20), Qt::white,
		QColor(0x3d, 0x3d, 0x3d), QColor(0x12, 0x60, 0x8a), QColor(0xf9, 0xf9, 0xf9));
	const ColourScheme scheme = ColourScheme::From({theme, true, false});
	EXPECT_EQ(scheme.Palette().color(QPalette::Window), theme.color(QPalette::Window));
	EXPECT_EQ(scheme.Palette().color(QPalette::Highlight), theme.color(QPalette::Highlight));
}

}
