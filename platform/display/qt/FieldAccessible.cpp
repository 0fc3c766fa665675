/*
 * Answers a request for the text interface with this object, so that its single attribute run is
 * the one used, and passes edits on to Qt's own interface.
 */
#include "FieldAccessible.h"

namespace display {

void* FieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
	if (type == QAccessible::TextInterface)
		return static_cast<QAccessibleTextInterface*>(this);
	// Offered only where Qt's interface can edit, because the edits below call straight through
	// Editable().
	if (type == QAccessible::EditableTextInterface)
		return Editable() != nullptr ? static_cast<QAccessibleEditableTextInterface*>(this)
			: nullptr;
	return fQt->interface_cast(type);
}

QAccessibleEditableTextInterface* FieldAccessible::Editable() const
{
	return fQt->editableTextInterface();
}

void FieldAccessible::deleteText(int startOffset, int endOffset)
{
	Editable()->deleteText(startOffset, endOffset);
}

void FieldAccessible::insertText(int offset, const QString& text)
{
	Editable()->insertText(offset, text);
}

void FieldAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
	Editable()->replaceText(startOffset, endOffset, text);
}

}
