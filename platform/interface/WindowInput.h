// Kit-internal: a window's input from the display, as messages on its queue.
// The display reports what the user did as values (DisplayInput.h); the window's
// sink turns each into the message its handler expects and posts it to the
// window's queue. Input for one view carries the view's id in kViewField, and
// BWindow hands it to that view's MessageReceived.
#pragma once

#include <memory>

#include <DisplayInput.h>
#include <SupportDefs.h>

namespace BPrivate {

class LooperPort;

// Messages from the display to one view carry that view's id in this field.
constexpr const char* kViewField = "_view";

// To a control: the user changed or pressed it; int32 kControlValueField holds the
// value it shows now, for controls that have one, and int32 kControlGenerationField
// the generation of the value the change was made to.
constexpr uint32 kControlChanged = FourCC("_CCH");
constexpr const char* kControlValueField = "be:value";
constexpr const char* kControlGenerationField = "_generation";
// To a text control: string "text", the field's whole text after the user's edit,
// and int32 "generation", that of the text the edit was made to. Enter, or leaving
// a changed field, comes as kControlChanged.
constexpr uint32 kTextControlEdited = FourCC("_TCE");
// To a text view: int32 "generation", int32 "at" (where, in UTF-16 units from the
// start), int32 "removed" (UTF-16 units removed there) and string "text" (UTF-8
// inserted there, newlines as '\n').
constexpr uint32 kTextViewEdited = FourCC("_TVE");
// To the window: a shortcut's int32 "key" and int32 "modifiers" (B_COMMAND_KEY,
// B_SHIFT_KEY).
constexpr uint32 kKeyShortcut = FourCC("_KSC");
// To a menu field: the item at int32 "index" was chosen.
constexpr uint32 kMenuItemChosen = FourCC("_MIC");

// The sink the display posts the window's input to.
std::shared_ptr<display::InputSink> WindowInput(std::shared_ptr<LooperPort> port);

}
