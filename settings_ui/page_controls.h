// What the settings pages do with their controls, in one place: texts with
// the limit of their field, check boxes, numeric up-downs, icons on buttons,
// integer fields written with an atomic exchange, and the text of a last
// successful access.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace ov {

// Writes an integer field of a record that download threads may be reading.
void StoreInt(int32_t* field, int32_t value);

// Shows `text` in the edit and lets it take at most capacity - 1 characters.
void ShowText(HWND dialog, int id, const char* text, size_t capacity);
// The edit's whole text into a field of `capacity` (cut to fit).
void ReadText(HWND dialog, int id, char* field, size_t capacity);
template <size_t N>
void ReadText(HWND dialog, int id, char (&field)[N]) {
  ReadText(dialog, id, field, N);
}

// A list kept one item a line ("\n") in a multi-line edit, which shows
// lines ended by CRLF; the edit takes capacity - 1 characters.  Reading
// drops the CRs again, so a list the user left alone comes back unchanged.
void ShowLines(HWND dialog, int id, const char* text, size_t capacity);
void ReadLines(HWND dialog, int id, char* field, size_t capacity);

bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);
void EnableControl(HWND dialog, int id, bool enabled);

// An up-down control's range and position, and its current position.
void SetUpSpin(HWND dialog, int id, int low, int high, int position);
int SpinPosition(HWND dialog, int id);
void SetSpinPosition(HWND dialog, int id, int position);

// Every control inside `window` (inner panels too) shows what it holds and
// takes no input: edits become read-only, so their text can still be
// selected and copied; buttons, lists and up-downs are disabled.  Group
// boxes and labels stay as they are.
void MakeControlsReadOnly(HWND window);

// Puts the 16 x 16 icon `iconId` of the resource module on a button.
void PutIcon(HWND dialog, int buttonId, int iconId);

// "Last successful access: " and the time, or "Unknown".
constexpr const char* kLastAccessPrefix = "Last successful access: ";
// A UTC file time as the local time in RFC 1123 form without the zone
// ("Fri, 18 Dec 2026 19:30:00"); "Unknown" when its low 32 bits are 0
// (never) or it cannot be converted.  At most maxLength characters.
std::string LastAccessText(const FILETIME& utc, Clock& clock, size_t maxLength);

}  // namespace ov
