/*
 * Stores a message's fields as a list of named entries, each with one type and one or more values
 * kept as plain bytes. The typed adders funnel into AddData, and the typed finders go through
 * FindData, so the type and index rules live there. Names are unique in the list, and a field is
 * created together with its first value. Pointers handed out by the finders point into this
 * storage and last only while the field stays unchanged. Nothing here locks, so a message shared
 * between threads needs outside protection.
 */
#include "Message.h"

#include <cstring>

// Copies every field's bytes, so a copy can be changed or outlive the original. A value from
// AddPointer still names the same object in both.
BMessage::BMessage(const BMessage& other) = default;
BMessage& BMessage::operator=(const BMessage& other) = default;

BMessage::Field* BMessage::FieldNamed(const char* name)
{
	if (name == nullptr)
		return nullptr;
	// A linear search from the oldest field. The result points into fFields, so adding or removing
	// a field may invalidate it.
	for (Field& field : fFields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}

const BMessage::Field* BMessage::FieldNamed(const char* name) const
{
	// The other overload only reads, so casting const away changes nothing.
	return const_cast<BMessage*>(this)->FieldNamed(name);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data,
	ssize_t numBytes, bool, int32)
{
	// Null data is accepted with a size of 0 and is stored as an empty value.
	if (name == nullptr || numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	// B_ANY_TYPE is the wildcard of the lookups, so no field may have it as its own type.
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	Field* field = FieldNamed(name);
	if (field == nullptr) {
		fFields.push_back(Field{name, type, {}});
		field = &fFields.back();
	} else if (field->type != type) {
		// The first value fixed the field's type. Mixing types would leave the single type per
		// field wrong for some values.
		return B_BAD_TYPE;
	}
	const char* bytes = static_cast<const char*>(data);
	field->values.emplace_back(bytes, bytes + numBytes);
	return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
	ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index,
	const void** data, ssize_t* numBytes) const
{
	// Both results are reset before any check, so a failed lookup leaves null and 0, not stale
	// values.
	if (data != nullptr)
		*data = nullptr;
	if (numBytes != nullptr)
		*numBytes = 0;
	const Field* field = FieldNamed(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	// The negative test must come first: -1 cast to size_t would be a huge number.
	if (index < 0 || std::size_t(index) >= field->values.size())
		return B_BAD_INDEX;
	const std::vector<char>& value = field->values[std::size_t(index)];
	if (data != nullptr)
		*data = value.data();
	if (numBytes != nullptr)
		*numBytes = ssize_t(value.size());
	return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
	ssize_t numBytes)
{
	if (numBytes < 0 || (data == nullptr && numBytes > 0))
		return B_BAD_VALUE;
	Field* field = FieldNamed(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	const char* bytes = static_cast<const char*>(data);
	// Only the first value changes, and its size may change too. front() is valid because AddData
	// creates a field only along with a value.
	field->values.front().assign(bytes, bytes + numBytes);
	return B_OK;
}

namespace {

// Reads one value of fixed size. A field of the right type whose bytes do not match sizeof(T)
// gives B_BAD_TYPE, and the caller's variable is written only on success.
template<typename T>
status_t FindValue(const BMessage& message, const char* name, type_code type,
	int32 index, T* value)
{
	const void* data;
	ssize_t size;
	status_t status = message.FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	if (size != ssize_t(sizeof(T)))
		return B_BAD_TYPE;
	// The bytes are stored as chars, so they are copied out and not read through a T pointer.
	if (value != nullptr)
		std::memcpy(value, data, sizeof(T));
	return B_OK;
}

}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return FindValue(*this, name, B_INT32_TYPE, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindValue(*this, name, B_INT32_TYPE, index, value);
}

// A wrong type or size also gives 0, so use the status overload where 0 is a real value.
int32 BMessage::FindInt32(const char* name) const
{
	int32 value = 0;
	return FindInt32(name, &value) == B_OK ? value : 0;
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceData(name, B_INT32_TYPE, &value, sizeof value);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, sizeof value);
}

status_t BMessage::AddBool(const char* name, bool value)
{
	return AddData(name, B_BOOL_TYPE, &value, sizeof value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindValue(*this, name, B_BOOL_TYPE, 0, value);
}

bool BMessage::FindBool(const char* name) const
{
	bool value = false;
	return FindBool(name, &value) == B_OK && value;
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return AddData(name, B_FLOAT_TYPE, &value, sizeof value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
	return FindValue(*this, name, B_FLOAT_TYPE, 0, value);
}

float BMessage::FindFloat(const char* name) const
{
	float value = 0;
	return FindFloat(name, &value) == B_OK ? value : 0;
}

status_t BMessage::AddString(const char* name, const char* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	// The ending NUL is stored as part of the value: "abc" takes 4 bytes. That lets FindString
	// hand out the stored bytes directly as a C string.
	return AddData(name, B_STRING_TYPE, text, ssize_t(std::strlen(text)) + 1);
}

status_t BMessage::AddString(const char* name, const BString& text)
{
	return AddData(name, B_STRING_TYPE, text.String(), ssize_t(text.Size()) + 1);
}

status_t BMessage::FindString(const char* name, const char** text) const
{
	return FindString(name, 0, text);
}

status_t BMessage::FindString(const char* name, int32 index, const char** text) const
{
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, &size);
	// The text is not copied: the pointer leads into the message. On failure it becomes null.
	if (text != nullptr)
		*text = status == B_OK ? static_cast<const char*>(data) : nullptr;
	return status;
}

status_t BMessage::FindString(const char* name, BString* text) const
{
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_STRING_TYPE, 0, &data, &size);
	// On failure the caller's string keeps its old content, unlike the pointer overload, which
	// sets null.
	if (status == B_OK && text != nullptr) {
		text->SetTo("");
		// Drops the stored NUL: 4 bytes for "abc" append 3. An empty value has no NUL to drop,
		// hence the guard against -1.
		text->Append(static_cast<const char*>(data), std::size_t(size > 0 ? size - 1 : 0));
	}
	return status;
}

const char* BMessage::FindString(const char* name) const
{
	const char* text = nullptr;
	FindString(name, &text);
	return text;
}

status_t BMessage::ReplaceString(const char* name, const char* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	return ReplaceData(name, B_STRING_TYPE, text, ssize_t(std::strlen(text)) + 1);
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// Stores the address itself, not what it points to; the message does not own or keep alive
	// that object.
	return AddData(name, B_POINTER_TYPE, &pointer, sizeof pointer);
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const
{
	const Field* field = FieldNamed(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != nullptr)
		*type = field->type;
	if (count != nullptr)
		*count = int32(field->values.size());
	return B_OK;
}

bool BMessage::HasData(const char* name, type_code type) const
{
	const Field* field = FieldNamed(name);
	return field != nullptr && (type == B_ANY_TYPE || field->type == type);
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field& field : fFields) {
		if (type == B_ANY_TYPE || field.type == type)
			++count;
	}
	return count;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** name,
	type_code* foundType, int32* count) const
{
	for (const Field& field : fFields) {
		if (type != B_ANY_TYPE && field.type != type)
			continue;
		// The index counts down over matching fields only. With fields int32, string, int32 and a
		// search for int32 at index 1, the first match lowers it to 0, the string is skipped, and
		// the third field is returned.
		if (index-- > 0)
			continue;
		// Points into the field's own string, so copy the name before adding or removing fields.
		if (name != nullptr)
			*name = field.name.c_str();
		if (foundType != nullptr)
			*foundType = field.type;
		if (count != nullptr)
			*count = int32(field.values.size());
		return B_OK;
	}
	return B_BAD_INDEX;
}

status_t BMessage::RemoveName(const char* name)
{
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		// A null name matches nothing. Names are unique, so the first hit is the only one, and the
		// other fields keep their order.
		if (name != nullptr && it->name == name) {
			fFields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

void BMessage::MakeEmpty()
{
	// The what code is kept; only the fields go.
	fFields.clear();
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}
