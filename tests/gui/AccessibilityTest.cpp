// What assistive technology sets is what the controls hold: a change made through
// Qt's accessibility interfaces (what a screen reader or voice control uses over
// AT-SPI) reaches the control once, in order with the rest, and the program's own
// changes come back as nothing. Radio buttons stay exclusive however they are
// toggled, and present themselves as radio buttons labelled by their box; a
// choice made to a value the program replaced since gives way to what it holds.
#include <Box.h>
#include <CheckBox.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <TextControl.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaEnum>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "KitAppFixture.h"
#include "TextViewWidget.h"
#include "WidgetRegistry.h"
#include "WindowInput.h"

namespace {

QWidget* WidgetOf(BView* view)
{
	return display::WidgetRegistry::Get().Widget(view->DisplayId());
}

QAccessibleInterface* InterfaceOf(BView* view)
{
	QWidget* widget = WidgetOf(view);
	if (widget != nullptr && widget->focusProxy() != nullptr)
		widget = widget->focusProxy();
	return widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// What a screen reader does to set a field's text over AT-SPI.
void SetTextAsAssistiveTechnology(BView* view, const QString& text)
{
	OnDisplay<bool>([&] {
		QAccessibleInterface* iface = InterfaceOf(view);
		iface->editableTextInterface()->replaceText(0, iface->textInterface()->characterCount(),
			text);
		return true;
	});
}

void Toggle(BView* view)
{
	OnDisplay<bool>([&] {
		QAccessibleInterface* iface = InterfaceOf(view);
		iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
		return true;
	});
}

// Counts the display's reports that reach it.
template<class Control>
class Counting : public Control {
public:
	using Control::Control;

	void MessageReceived(BMessage* message) override
	{
		if (message->what == BPrivate::kTextControlEdited
			|| message->what == BPrivate::kControlChanged)
			++reports;
		Control::MessageReceived(message);
	}

	std::atomic<int> reports{0};
};

template<class Read>
auto Locked(BWindow* window, Read read)
{
	window->Lock();
	auto value = read();
	window->Unlock();
	return value;
}

}

TEST(Accessibility, EveryChangeOfAFieldReachesItOnceAndTheProgramsOwnComeBackAsNothing)
{
	TestApp app;
	auto* window = new BWindow(BRect(100, 100, 300, 200), "Fields", B_TITLED_WINDOW, 0);
	auto* field = new Counting<BTextControl>(BRect(10, 10, 190, 25), "name", "Your name",
		"Yours truly", nullptr);
	window->AddChild(field);
	app.RunScript([&] {
		window->Show();
		auto text = [&] { return Locked(window, [&] { return std::string(field->Text()); }); };
		// Each change, then what the control holds and how many reports it has had.
		const struct {
			const char* how;
			std::function<void()> change;
			std::string expected;
			int reports;
		} cases[] = {
			{"assistive technology sets the text",
				[&] { SetTextAsAssistiveTechnology(field, "Ada Speakwell"); }, "Ada Speakwell", 1},
			{"the program sets the text: no echo",
				[&] { Locked(window, [&] { field->SetText("Set by the program"); return 0; }); },
				"Set by the program", 1},
			{"text comes in by another way than typing (an input method's commit)",
				[&] { OnDisplay<bool>([&] {
					static_cast<QLineEdit*>(WidgetOf(field)->focusProxy())->insert(" & co");
					return true; }); },
				"Set by the program & co", 2},
			{"assistive technology empties the field",
				[&] { SetTextAsAssistiveTechnology(field, ""); }, "", 3},
		};
		for (const auto& c : cases) {
			c.change();
			// A last change through assistive technology marks the end of the queue:
			// an echo or a second report would come before it.
			SetTextAsAssistiveTechnology(field, "marker");
			ASSERT_TRUE(Eventually([&] { return text() == "marker"; }, "the marker text")) << c.how;
			EXPECT_EQ(field->reports.load(), c.reports + 1) << c.how;
			field->reports -= 1;
			SetTextAsAssistiveTechnology(field, QString::fromStdString(c.expected));
			ASSERT_TRUE(Eventually([&] { return text() == c.expected; }, "the expected text")) << c.how;
			field->reports -= 1;
			EXPECT_EQ(OnDisplay<QString>([&] {
				return static_cast<QLineEdit*>(WidgetOf(field)->focusProxy())->text(); }),
				QString::fromStdString(c.expected)) << c.how;
		}
	});
}

// A screen reader cuts what it speaks of a field by the text's attribute runs: a
// run that ends short of the text's end loses the characters after it.
TEST(Accessibility, AFieldsTextIsOneAttributeRunFromEveryOffset)
{
	TestApp app;
	auto* window = new BWindow(BRect(100, 100, 300, 200), "Fields", B_TITLED_WINDOW, 0);
	auto* field = new BTextControl(BRect(10, 10, 190, 25), "name", "Your name", "Yours truly",
		nullptr);
	window->AddChild(field);
	app.RunScript([&] {
		window->Show();
		for (const QString& text : {QStringLiteral("Yours truly"), QStringLiteral("x"), QString()}) {
			SetTextAsAssistiveTechnology(field, text);
			const auto runs = OnDisplay<std::vector<std::pair<int, int>>>([&] {
				QAccessibleTextInterface* iface = InterfaceOf(field)->textInterface();
				std::vector<std::pair<int, int>> found;
				for (int offset = 0; offset <= iface->characterCount(); offset++) {
					int start = -1;
					int end = -1;
					iface->attributes(offset, &start, &end);
					found.emplace_back(start, end);
				}
				return found;
			});
			for (const auto& [start, end] : runs) {
				EXPECT_EQ(start, 0) << text.toStdString();
				EXPECT_EQ(end, text.size()) << text.toStdString();
			}
		}
	});
}

// A screen reader takes a focused object whose parent does not count it for one
// that is gone: while a menu field's list is open, it is the field's child, after
// its items; closed, the field's children are its items.
TEST(Accessibility, AMenuFieldsOpenListIsItsChildAfterItsItems)
{
	TestApp app;
	auto* window = new BWindow(BRect(100, 100, 300, 200), "Fields", B_TITLED_WINDOW, 0);
	auto* menu = new BPopUpMenu("PhDs");
	for (const char* label : {"0", "1", "2", "3"})
		menu->AddItem(new BMenuItem(label, nullptr));
	menu->ItemAt(2)->SetMarked(true);
	auto* field = new BMenuField(BRect(10, 10, 190, 25), "PhD", "Virtual PhDs", menu);
	window->AddChild(field);
	app.RunScript([&] {
		window->Show();
		ASSERT_TRUE(Eventually([&] { return OnDisplay<bool>([&] {
			return static_cast<QComboBox*>(WidgetOf(field)->focusProxy())->currentIndex() == 2;
		}); }, "the field on its marked item"));
		struct Seen {
			int children = 0;
			bool lastIsTheList = false;
			int listIndex = -1;
			bool listsParentIsTheField = false;
		};
		const auto look = [&](bool open) {
			return OnDisplay<Seen>([&] {
				auto* box = static_cast<QComboBox*>(WidgetOf(field)->focusProxy());
				if (open)
					box->showPopup();
				else
					box->hidePopup();
				Seen seen;
				QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
				QAccessibleInterface* list = QAccessible::queryAccessibleInterface(box->view());
				seen.children = iface->childCount();
				seen.lastIsTheList = iface->child(iface->childCount() - 1) == list;
				seen.listIndex = iface->indexOfChild(list);
				seen.listsParentIsTheField = list->parent() == iface;
				return seen;
			});
		};
		const Seen open = look(true);
		EXPECT_EQ(open.children, 5);
		EXPECT_TRUE(open.lastIsTheList);
		EXPECT_EQ(open.listIndex, 4);
		EXPECT_TRUE(open.listsParentIsTheField);
		const Seen closed = look(false);
		EXPECT_EQ(closed.children, 4);
		EXPECT_FALSE(closed.lastIsTheList);
		EXPECT_EQ(closed.listIndex, -1);
	});
}

TEST(Accessibility, RadioButtonsStayExclusiveHoweverTheyAreToggledAndSayWhatTheyAre)
{
	TestApp app;
	auto* window = new BWindow(BRect(100, 100, 300, 300), "Styles", B_TITLED_WINDOW, 0);
	auto* back = new BView(BRect(0, 0, 200, 200), "back", B_FOLLOW_ALL, B_WILL_DRAW);
	auto* box = new BBox(BRect(5, 5, 195, 90));
	box->SetLabel("Flame Style");
	Counting<BRadioButton>* radios[] = {
		new Counting<BRadioButton>(BRect(10, 20, 190, 35), "Pro", "Educated", nullptr),
		new Counting<BRadioButton>(BRect(10, 40, 190, 55), "K12", "K-12", nullptr),
		new Counting<BRadioButton>(BRect(10, 60, 190, 75), "Fusion", "Cold Fusion", nullptr),
	};
	auto* check = new Counting<BCheckBox>(BRect(10, 100, 190, 115), "Putz", "Putz! trailer",
		nullptr);
	window->AddChild(back);
	for (auto* radio : radios)
		back->AddChild(radio);
	back->AddChild(check);
	back->AddChild(box);
	radios[0]->SetValue(B_CONTROL_ON);
	app.RunScript([&] {
		window->Show();
		// The values the controls hold and the screen shows, as "100" and so on.
		auto held = [&] {
			return Locked(window, [&] {
				std::string values;
				for (auto* radio : radios)
					values += radio->Value() != 0 ? '1' : '0';
				return values + (check->Value() != 0 ? '1' : '0');
			});
		};
		auto shown = [&] {
			return OnDisplay<std::string>([&] {
				std::string values;
				for (BView* view : {static_cast<BView*>(radios[0]), static_cast<BView*>(radios[1]),
						static_cast<BView*>(radios[2]), static_cast<BView*>(check)})
					values += static_cast<QAbstractButton*>(WidgetOf(view))->isChecked() ? '1' : '0';
				return values;
			});
		};
		const struct {
			const char* how;
			std::function<void()> change;
			std::string expected;
		} cases[] = {
			{"assistive technology toggles K-12", [&] { Toggle(radios[1]); }, "0100"},
			{"toggling the one that is on leaves it on", [&] { Toggle(radios[1]); }, "0100"},
			{"a click on Cold Fusion", [&] { OnDisplay<bool>([&] {
				static_cast<QAbstractButton*>(WidgetOf(radios[2]))->click(); return true; }); },
				"0010"},
			{"assistive technology toggles the check box", [&] { Toggle(check); }, "0011"},
			{"the program switches Educated on", [&] {
				Locked(window, [&] { radios[0]->SetValue(B_CONTROL_ON); return 0; }); }, "1001"},
			{"and the check box off", [&] {
				Locked(window, [&] { check->SetValue(B_CONTROL_OFF); return 0; }); }, "1000"},
			// Two choices before the window takes the first: taking K-12 switches
			// Educated off, so the choice of Educated was made to a value replaced
			// since. The screen is shown the group as the controls hold it.
			{"K-12 and then Educated while the window is busy", [&] {
				window->Lock();
				Toggle(radios[1]);
				Toggle(radios[0]);
				window->Unlock();
			}, "0100"},
		};
		for (const auto& c : cases) {
			c.change();
			ASSERT_TRUE(Eventually([&] { return held() == c.expected; }, "the value the control holds"))
				<< c.how << ": " << held();
			// The screen follows the controls' commands, which may still be on their
			// way when the controls already hold the values.
			EXPECT_TRUE(Eventually([&] { return shown() == c.expected; }, "the value on screen"))
				<< c.how << ": " << shown();
		}
		// One report per change the user made (the click on a button that was on
		// included), none for the program's.
		EXPECT_EQ(radios[0]->reports.load(), 1);
		EXPECT_EQ(radios[1]->reports.load(), 2);
		EXPECT_EQ(radios[2]->reports.load(), 1);
		EXPECT_EQ(check->reports.load(), 1);

		const auto described = OnDisplay<std::string>([&] {
			std::string result;
			for (BView* view : {static_cast<BView*>(radios[1]), static_cast<BView*>(check),
					static_cast<BView*>(box)}) {
				QAccessibleInterface* iface = InterfaceOf(view);
				result += QAccessible::staticMetaObject.enumerator(
					QAccessible::staticMetaObject.indexOfEnumerator("Role"))
					.valueToKey(iface->role());
				result += " '" + iface->text(QAccessible::Name).toStdString() + "'";
				for (const auto& [other, relation] : iface->relations(QAccessible::Label))
					result += " labelled by '" + other->text(QAccessible::Name).toStdString() + "'";
				result += "; ";
			}
			return result;
		});
		EXPECT_EQ(described, "RadioButton 'K-12' labelled by 'Flame Style'; "
			"CheckBox 'Putz! trailer'; Grouping 'Flame Style'; ");
	});
}

// Where the rows of a text view's first paragraph start, as offsets in its text:
// rows begin at a line break or where the layout wrapped, never at a cut.
std::vector<int> RowStarts(display::TextViewWidget* view)
{
	std::vector<int> starts;
	for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next()) {
		const QTextLayout* layout = block.layout();
		for (int i = 0; i < layout->lineCount(); i++) {
			const QTextLine line = layout->lineAt(i);
			if (i == 0 && line.x() > view->document()->documentMargin() + 0.5)
				continue;	// goes on from the row before
			starts.push_back(view->ToText(block.position() + line.textStart()));
		}
	}
	return starts;
}

TEST(Accessibility, ALongLineReadsWholeAndWrapsAsOneAtTheRightEdgeOnly)
{
	TestApp app;
	auto* window = new BWindow(BRect(100, 100, 400, 400), "Long", B_TITLED_WINDOW, 0);
	auto* text = new BTextView(BRect(0, 0, 300, 300), "body", BRect(4, 4, 280, 296),
		B_FOLLOW_ALL, B_WILL_DRAW);
	window->AddChild(text);
	// Longer than the view holds in one block: some ten cuts, each after a blank.
	std::string line;
	while (line.size() < 40000)
		line += "plainly wrong ";
	text->SetText(line.c_str());
	app.RunScript([&] {
		window->Show();
		ASSERT_TRUE(Eventually([&] { return OnDisplay<bool>([&] {
			return WidgetOf(text)->isVisible(); }); }, "the body on screen"));
		const auto result = OnDisplay<std::string>([&] {
			auto* view = static_cast<display::TextViewWidget*>(WidgetOf(text));
			if (view->document()->blockCount() < 5)
				return std::string("the line is not held in blocks");
			view->viewport()->repaint();
			QAccessibleTextInterface* read = InterfaceOf(text)->textInterface();
			if (read->text(0, read->characterCount()) != QString::fromStdString(line))
				return "read as " + std::to_string(read->characterCount()) + " characters";
			// Around each cut, scrolled into view (Qt places only what is near the
			// view): each character's box is where the one before ends or a row
			// below, and the point in a box is that character's.
			for (QTextBlock block = view->document()->firstBlock().next(); block.isValid();
					block = block.next()) {
				const int cut = view->ToText(block.position());
				read->setCursorPosition(cut);
				view->ensureCursorVisible();
				for (int at = cut - 40; at <= cut + 40; at++) {
					const QRect box = read->characterRect(at);
					const QRect next = read->characterRect(at + 1);
					if (next.top() == box.top() ? next.left() <= box.left()
							: next.top() < box.bottom())
						return "character " + std::to_string(at + 1) + " stands before "
							+ std::to_string(at);
					const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)),
						view->viewport()->size());
					if (shown.contains(box)
						&& read->offsetAtPoint(box.center() - QPoint(box.width() / 4, 0)) != at)
						return "the point in character " + std::to_string(at) + " is another's";
				}
			}
			// The rows are those of the same line laid out whole at the same width.
			QTextLayout whole(QString::fromStdString(line), view->document()->defaultFont());
			whole.setTextOption(view->document()->defaultTextOption());
			const QTextLine row = view->document()->firstBlock().layout()->lineAt(0);
			std::vector<int> expected;
			whole.beginLayout();
			for (QTextLine next = whole.createLine(); next.isValid(); next = whole.createLine()) {
				next.setLineWidth(row.width());
				expected.push_back(next.textStart());
			}
			whole.endLayout();
			if (RowStarts(view) != expected)
				return std::string("the line wraps at other places than laid out whole");
			return std::string();
		});
		EXPECT_EQ(result, "");
	});
}
