#pragma once

#include <string>
#include <string_view>

#include "platform/Types.h"

// What crosses into the component library through the system's own functions.

// A system colour (clBtnFace, clWindowText) as the system reports it, in RGB.
TColor Win32SystemColor(TColor SystemColor);

// UTF-8 text, such as a form's caption, as the wide text the system's functions take. Bytes
// that are not UTF-8 come out as replacement characters.
std::wstring ToWide(std::string_view Text);
