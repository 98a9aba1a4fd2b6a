#include "platform/FormReader.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "platform/Form.h"

EFormError::EFormError(std::string_view Source, std::int32_t ALine, const std::string& Message)
    : std::runtime_error(std::string(Source) + ":" + std::to_string(ALine) + ": " + Message),
      FLine(ALine) {}

// The description is read when the window is created, and in the browser each function the
// reader runs is compiled just before its first call: the reader keeps what a good description
// runs small, and builds its messages only once something is wrong, in functions of their own.
namespace {

// A value as written, before the setting it is for gives it a type.
enum class TWritten : std::uint8_t { Integer, String, Identifier, Set };

struct TNamedValue {
  std::string_view Name;
  std::uint32_t Value;
};

constexpr TNamedValue ColorNames[] = {{"clBlack", clBlack},
                                      {"clWhite", clWhite},
                                      {"clBtnFace", clBtnFace},
                                      {"clWindowText", clWindowText}};
constexpr TNamedValue CharsetNames[] = {{"ANSI_CHARSET", ANSI_CHARSET},
                                        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                        {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                                        {"OEM_CHARSET", OEM_CHARSET}};
constexpr TNamedValue FontStyleNames[] = {{"fsBold", fsBold},
                                          {"fsItalic", fsItalic},
                                          {"fsUnderline", fsUnderline},
                                          {"fsStrikeOut", fsStrikeOut}};

// The index of Name among Names, or -1.
template <std::size_t N>
int Find(const TNamedValue (&Names)[N], std::string_view Name) {
  for (std::size_t i = 0; i < N; ++i)
    if (Names[i].Name == Name) return static_cast<int>(i);
  return -1;
}

// The classes a form description can make on a form.
struct TCreatableClass {
  std::string_view Name;
  std::unique_ptr<TControl> (*Create)(TForm& Owner);
};

template <class TControlClass>
std::unique_ptr<TControl> Make(TForm& Owner) {
  return std::make_unique<TControlClass>(&Owner);
}

constexpr TCreatableClass CreatableClasses[] = {{"TImage", &Make<TImage>}};

// The description is ASCII; the character tests of <cctype> would consult the locale.
bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsIdentifierChar(char C) { return IsLetter(C) || IsDigit(C); }

bool EqualsNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if ((A[i] | 0x20) != (B[i] | 0x20)) return false;
  return true;
}

const char* WrittenName(TWritten Kind) {
  switch (Kind) {
    case TWritten::Integer:
      return "an integer";
    case TWritten::String:
      return "a string";
    case TWritten::Identifier:
      return "an identifier";
    case TWritten::Set:
      return "a set";
  }
  return "a value";
}

std::string Join(std::initializer_list<std::string_view> Parts) {
  std::string joined;
  for (std::string_view part : Parts) joined += part;
  return joined;
}

// A setting's name as the messages give it: its parts joined by dots, without the spaces the
// description may hold between them.
std::string PathOf(std::string_view Written) {
  std::string path;
  for (char c : Written)
    if (c != ' ' && c != '\t') path += c;
  return path;
}

// One of each type a setter can take, filled from the text and moved into the setter.
struct TValues {
  std::int32_t Integer = 0;
  std::string String;
  bool Boolean = false;
  TColor Color = clBlack;
  TFontCharset Charset = DEFAULT_CHARSET;
  TFontStyles FontStyles;
  TNotifyEvent NotifyEvent;
  TMouseEvent MouseEvent;

  void* Of(TValueKind Kind) {
    switch (Kind) {
      case TValueKind::Integer:
        return &Integer;
      case TValueKind::String:
        return &String;
      case TValueKind::Boolean:
        return &Boolean;
      case TValueKind::Color:
        return &Color;
      case TValueKind::Charset:
        return &Charset;
      case TValueKind::FontStyles:
        return &FontStyles;
      case TValueKind::NotifyEvent:
        return &NotifyEvent;
      case TValueKind::MouseEvent:
        return &MouseEvent;
    }
    return nullptr;
  }
};

class TReader {
 public:
  TReader(std::string_view Text, std::string_view Source, TForm& Root)
      : FText(Text), FSource(Source), FRoot(Root) {}

  void Read();

 private:
  [[noreturn, gnu::noinline]] void Fail(std::initializer_list<std::string_view> Parts) const {
    throw EFormError(FSource, FLine, Join(Parts));
  }
  [[noreturn, gnu::noinline]] void Expected(const char* What) const { Fail({"expected ", What}); }
  [[noreturn, gnu::noinline]] void Wrong(const TPropertyInfo& Property,
                                         const char* Expected) const {
    Fail({"'", Property.Name, "' takes ", Expected, ", not ", WrittenName(FWritten)});
  }
  [[noreturn, gnu::noinline]] void OutOfRange(const TPropertyInfo& Property, std::int64_t Low,
                                              std::int64_t High) const {
    Fail({"'", Property.Name, "' takes a value from ", std::to_string(Low), " to ",
          std::to_string(High), ", not ", std::to_string(FInteger)});
  }

  void SkipSpaces() {
    while (!FRest.empty() && (FRest.front() == ' ' || FRest.front() == '\t'))
      FRest.remove_prefix(1);
  }
  bool Accept(char C) {
    SkipSpaces();
    if (FRest.empty() || FRest.front() != C) return false;
    FRest.remove_prefix(1);
    return true;
  }
  void Expect(char C, const char* What) {
    if (!Accept(C)) Expected(What);
  }
  std::string_view Identifier(const char* What);
  void ExpectLineEnd();

  void Object(std::string_view Name, std::string_view ClassName);
  void Setting(TPersistent& Target, std::string_view Name);
  void Value();
  void Convert(const TPropertyInfo& Property);
  std::int32_t InRange(const TPropertyInfo& Property, std::int64_t Low, std::int64_t High) const;
  template <std::size_t N>
  std::uint32_t Named(const TNamedValue (&Names)[N], const char* What) const;
  const TPublished::THandler& Handler(const TPropertyInfo& Property, std::size_t Kind) const;

  std::string_view FText;
  std::string_view FSource;
  TForm& FRoot;
  std::int32_t FLine = 0;
  // The characters of the current line still to be read.
  std::string_view FRest;
  // The objects being read, the root first, and the line each opened on. Only the root holds
  // objects, so two are open at most.
  TPersistent* FOpen[2] = {};
  std::int32_t FOpenedOn[2] = {};
  int FDepth = 0;
  // The value last read: what was written, and its text or number; a set's members are
  // FSet's text, read again when the set is taken as the setting's type.
  TWritten FWritten = TWritten::Integer;
  std::int64_t FInteger = 0;
  std::string FString;
  std::string_view FSet;
  TValues FValues;
};

std::string_view TReader::Identifier(const char* What) {
  SkipSpaces();
  if (FRest.empty() || !IsLetter(FRest.front())) Expected(What);
  std::size_t length = 1;
  while (length < FRest.size() && IsIdentifierChar(FRest[length])) ++length;
  const std::string_view name = FRest.substr(0, length);
  FRest.remove_prefix(length);
  return name;
}

void TReader::ExpectLineEnd() {
  SkipSpaces();
  if (!FRest.empty()) Fail({"unexpected text '", FRest, "'"});
}

void TReader::Read() {
  bool finished = false;
  std::int32_t rootEnd = 0;
  std::size_t position = 0;
  while (position < FText.size()) {
    std::size_t newline = FText.find('\n', position);
    if (newline == std::string_view::npos) newline = FText.size();
    FRest = FText.substr(position, newline - position);
    position = newline + 1;
    if (!FRest.empty() && FRest.back() == '\r') FRest.remove_suffix(1);
    ++FLine;
    SkipSpaces();
    if (FRest.empty()) continue;
    if (finished) Fail({"text after the end of the form"});

    const std::string_view word = Identifier("'object', 'end' or a setting");
    if (word == "object") {
      const std::string_view name = Identifier("the object's name");
      Expect(':', "':' after the object's name");
      const std::string_view className = Identifier("the object's class");
      ExpectLineEnd();
      Object(name, className);
    } else if (word == "end") {
      ExpectLineEnd();
      if (FDepth == 0) Fail({"'end' without an object"});
      if (--FDepth == 0) {
        finished = true;
        rootEnd = FLine;
      }
    } else {
      if (FDepth == 0) Fail({"expected 'object' to begin the form"});
      Setting(*FOpen[FDepth - 1], word);
    }
  }
  if (FDepth != 0) {
    FLine = FOpenedOn[FDepth - 1];
    Fail({"the object begun here has no 'end'"});
  }
  if (!finished) {
    FLine = FLine < 1 ? 1 : FLine;
    Fail({"the description holds no form"});
  }
  FLine = rootEnd;
  for (const TPublished::TField& field : FRoot.Published().Fields())
    if (!field.IsBound(FRoot))
      Fail({"the form ends without an object for its field '", field.Name, "'"});
}

void TReader::Object(std::string_view Name, std::string_view ClassName) {
  if (FDepth == 0) {
    if (ClassName != FRoot.ClassName())
      Fail({"unknown class '", ClassName, "': this form is a ", FRoot.ClassName()});
    FRoot.SetName(std::string(Name));
    FOpen[0] = &FRoot;
    FOpenedOn[0] = FLine;
    FDepth = 1;
    return;
  }
  if (FDepth > 1) Fail({"a ", FOpen[FDepth - 1]->ClassName(), " cannot hold other objects"});
  const TCreatableClass* creatable = nullptr;
  for (const TCreatableClass& candidate : CreatableClasses)
    if (candidate.Name == ClassName) creatable = &candidate;
  if (!creatable) Fail({"unknown class '", ClassName, "'"});
  if (FRoot.FindComponent(Name) || Name == FRoot.Name())
    Fail({"a second object called '", Name, "'"});
  const TPublished::TField* field = FRoot.Published().FindField(Name);
  if (!field) Fail({FRoot.ClassName(), " has no field '", Name, "' for this object"});

  std::unique_ptr<TControl> control = creatable->Create(FRoot);
  control->SetName(std::string(Name));
  if (!field->Bind(FRoot, *control))
    Fail({"the field '", Name, "' of ", FRoot.ClassName(), " cannot hold a ", ClassName});
  TControl& inserted = static_cast<TControl&>(FRoot.InsertComponent(std::move(control)));
  FRoot.InsertControl(inserted);
  FOpen[1] = &inserted;
  FOpenedOn[1] = FLine;
  FDepth = 2;
}

void TReader::Setting(TPersistent& Target, std::string_view Name) {
  TPersistent* object = &Target;
  // The name as written, dots and all, for the messages.
  const char* const begin = Name.data();
  const TPropertyInfo* property = object->FindProperty(Name);
  while (property && property->Object && Accept('.')) {
    object = &property->Object(*object);
    property = object->FindProperty(Identifier("a setting after '.'"));
  }
  const std::string_view written(begin, static_cast<std::size_t>(FRest.data() - begin));
  if (!property) Fail({Target.ClassName(), " has no setting '", PathOf(written), "'"});
  if (property->Object) {
    const std::string path = PathOf(written);
    Fail({"'", path, "' is an object: give its settings one by one, as ", path, ".Name = ..."});
  }
  Expect('=', "'=' after the setting's name");
  Value();
  ExpectLineEnd();
  Convert(*property);
  try {
    property->Set(*object, FValues.Of(property->Kind));
  } catch (const EFormError&) {
    throw;
  } catch (const std::exception& error) {
    Fail({"cannot set '", PathOf(written), "': ", error.what()});
  }
}

void TReader::Value() {
  SkipSpaces();
  if (FRest.empty()) Expected("a value");
  const char first = FRest.front();
  if (first == '\'') {
    FWritten = TWritten::String;
    FString.clear();
    FRest.remove_prefix(1);
    for (;;) {
      const std::size_t quote = FRest.find('\'');
      if (quote == std::string_view::npos) Fail({"the string has no closing quote"});
      FString.append(FRest.data(), quote);
      FRest.remove_prefix(quote + 1);
      if (FRest.empty() || FRest.front() != '\'') return;
      FString += '\'';
      FRest.remove_prefix(1);
    }
  }
  if (first == '[') {
    FWritten = TWritten::Set;
    FRest.remove_prefix(1);
    const char* const begin = FRest.data();
    if (!Accept(']')) {
      do {
        Identifier("a set member");
      } while (Accept(','));
      Expect(']', "',' or ']' in the set");
    }
    FSet = {begin, static_cast<std::size_t>(FRest.data() - begin)};
    return;
  }
  if (first == '-' || first == '+' || IsDigit(first)) {
    FWritten = TWritten::Integer;
    if (first == '-' || first == '+') FRest.remove_prefix(1);
    std::size_t digits = 0;
    std::uint64_t magnitude = 0;
    bool huge = false;
    for (; digits < FRest.size() && IsDigit(FRest[digits]); ++digits) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(FRest[digits] - '0');
      huge = huge || magnitude > (std::uint64_t{1} << 32);
    }
    if (digits == 0) Expected("digits");
    if (huge) Fail({"the number is too large"});
    FRest.remove_prefix(digits);
    if (!FRest.empty() && IsIdentifierChar(FRest.front())) Fail({"a malformed number"});
    FInteger =
        first == '-' ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return;
  }
  FWritten = TWritten::Identifier;
  const std::string_view name = Identifier("a value");
  FString.assign(name.data(), name.size());
}

std::int32_t TReader::InRange(const TPropertyInfo& Property, std::int64_t Low,
                              std::int64_t High) const {
  if (FInteger < Low || FInteger > High) OutOfRange(Property, Low, High);
  return static_cast<std::int32_t>(FInteger);
}

template <std::size_t N>
std::uint32_t TReader::Named(const TNamedValue (&Names)[N], const char* What) const {
  const int found = Find(Names, FString);
  if (found < 0) Fail({"'", FString, "' is not ", What});
  return Names[found].Value;
}

// The published handler the value names, of the alternative Kind of its maker.
const TPublished::THandler& TReader::Handler(const TPropertyInfo& Property,
                                             std::size_t Kind) const {
  if (FWritten != TWritten::Identifier) Wrong(Property, "the name of a handler");
  const TPublished::THandler* handler = FRoot.Published().FindHandler(FString);
  if (!handler) Fail({FRoot.ClassName(), " has no handler '", FString, "'"});
  if (handler->Make.index() != Kind)
    Fail({"the handler '", FString, "' does not fit '", Property.Name, "'"});
  return *handler;
}

void TReader::Convert(const TPropertyInfo& Property) {
  const bool integer = FWritten == TWritten::Integer;
  const bool identifier = FWritten == TWritten::Identifier;
  switch (Property.Kind) {
    case TValueKind::Integer:
      if (!integer) Wrong(Property, "an integer");
      FValues.Integer = InRange(Property, INT32_MIN, INT32_MAX);
      return;
    case TValueKind::String:
      if (FWritten != TWritten::String) Wrong(Property, "a string");
      FValues.String = std::move(FString);
      return;
    case TValueKind::Boolean:
      if (identifier && EqualsNoCase(FString, "True"))
        FValues.Boolean = true;
      else if (identifier && EqualsNoCase(FString, "False"))
        FValues.Boolean = false;
      else
        Wrong(Property, "True or False");
      return;
    case TValueKind::Color:
      if (!integer && !identifier) Wrong(Property, "a colour");
      FValues.Color =
          static_cast<TColor>(integer ? static_cast<std::uint32_t>(InRange(Property, 0, 0xFFFFFF))
                                      : Named(ColorNames, "a colour"));
      return;
    case TValueKind::Charset:
      if (!integer && !identifier) Wrong(Property, "a character set");
      FValues.Charset =
          static_cast<TFontCharset>(integer ? static_cast<std::uint32_t>(InRange(Property, 0, 255))
                                            : Named(CharsetNames, "a character set"));
      return;
    case TValueKind::FontStyles: {
      if (FWritten != TWritten::Set) Wrong(Property, "a set of font styles");
      FValues.FontStyles = {};
      FRest = FSet;
      while (!Accept(']')) {
        FString = Identifier("a set member");
        FValues.FontStyles.Include(static_cast<TFontStyle>(Named(FontStyleNames, "a font style")));
        Accept(',');
      }
      FRest = {};
      return;
    }
    case TValueKind::NotifyEvent:
      FValues.NotifyEvent = (*std::get_if<0>(&Handler(Property, 0).Make))(FRoot);
      return;
    case TValueKind::MouseEvent:
      FValues.MouseEvent = (*std::get_if<1>(&Handler(Property, 1).Make))(FRoot);
      return;
  }
}

}  // namespace

void ReadForm(std::string_view Text, std::string_view Source, TForm& Root) {
  TReader(Text, Source, Root).Read();
}
