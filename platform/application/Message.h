// BMessage: a 32-bit `what` code and named, typed fields.
// The program relies on adding, finding and replacing int32 fields (the
// value-returning FindInt32 gives 0 when the field is missing), on typed data
// fields (a drop's "text/plain" of B_MIME_TYPE, looked up with FindData), on
// strings, and on a message being copyable: posting copies it. Fields keep the
// order they were added in; a name may hold several values of one type.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

class BMessage {
public:
	BMessage() = default;
	explicit BMessage(uint32 command) : what(command) {}
	BMessage(const BMessage& other);
	BMessage(BMessage&& other) noexcept = default;
	BMessage& operator=(const BMessage& other);
	BMessage& operator=(BMessage&& other) noexcept = default;

	uint32 what = 0;

	// Raw typed data. AddData appends a value to the field `name` (created with
	// `type`; adding a different type to an existing name is B_BAD_TYPE).
	status_t AddData(const char* name, type_code type, const void* data,
		ssize_t numBytes, bool isFixedSize = true, int32 count = 1);
	// B_NAME_NOT_FOUND when there is no such field, B_BAD_TYPE when it holds another
	// type (B_ANY_TYPE matches all), B_BAD_INDEX past its last value.
	status_t FindData(const char* name, type_code type, const void** data,
		ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index,
		const void** data, ssize_t* numBytes) const;
	status_t ReplaceData(const char* name, type_code type, const void* data,
		ssize_t numBytes);

	status_t AddInt32(const char* name, int32 value);
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	// The first value, or 0 when the field is missing.
	int32 FindInt32(const char* name) const;
	// Replaces the first value; B_NAME_NOT_FOUND when the field is missing.
	status_t ReplaceInt32(const char* name, int32 value);

	status_t AddInt64(const char* name, int64 value);

	status_t AddBool(const char* name, bool value);
	status_t FindBool(const char* name, bool* value) const;
	bool FindBool(const char* name) const;

	status_t AddFloat(const char* name, float value);
	status_t FindFloat(const char* name, float* value) const;
	float FindFloat(const char* name) const;

	status_t AddString(const char* name, const char* text);
	status_t AddString(const char* name, const BString& text);
	status_t FindString(const char* name, const char** text) const;
	status_t FindString(const char* name, int32 index, const char** text) const;
	status_t FindString(const char* name, BString* text) const;
	// The first value, or null when the field is missing.
	const char* FindString(const char* name) const;
	status_t ReplaceString(const char* name, const char* text);

	status_t AddPointer(const char* name, const void* pointer);

	status_t GetInfo(const char* name, type_code* type, int32* count) const;
	bool HasData(const char* name, type_code type = B_ANY_TYPE) const;
	int32 CountNames(type_code type = B_ANY_TYPE) const;
	// Name and type of the index-th field (in the order added) among those of `type`.
	status_t GetInfo(type_code type, int32 index, const char** name,
		type_code* foundType, int32* count = nullptr) const;
	status_t RemoveName(const char* name);
	void MakeEmpty();
	bool IsEmpty() const;

private:
	struct Field {
		std::string name;
		type_code type;
		std::vector<std::vector<char>> values;
	};

	Field* FieldNamed(const char* name);
	const Field* FieldNamed(const char* name) const;

	std::vector<Field> fFields;
};
