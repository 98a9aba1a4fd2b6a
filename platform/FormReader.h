#pragma once

// The reader of the text form description, which makes a form's controls and sets its settings.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class TForm;

// A form description that cannot be loaded; the message names the source and the line.
class EFormError : public std::runtime_error {
 public:
  EFormError(std::string_view Source, std::int32_t ALine, const std::string& Message);
  std::int32_t Line() const { return FLine; }

 private:
  std::int32_t FLine;
};

// Reads a text form description into Root: its settings, the components it holds, bound to
// Root's published fields by name, and the event handlers, bound to Root's published handlers
// by name. The description reads
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     Font.Style = [fsBold]
//     object Image1: TImage
//       Left = 16
//       OnMouseDown = Image1MouseDown
//     end
//   end
//
// with integers, 'strings' (a quote doubled inside), identifiers, True and False, and sets in
// brackets as values. Throws EFormError at the first thing that does not fit: bad syntax, a
// class, setting, field or handler Root does not know, or a value of the wrong kind.
void ReadForm(std::string_view Text, std::string_view Source, TForm& Root);
