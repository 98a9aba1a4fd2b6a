#include "platform/FormReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Form.h"

EFormError::EFormError(std::string_view Source, std::int32_t ALine, const std::string& Message)
    : std::runtime_error(std::string(Source) + ":" + std::to_string(ALine) + ": " + Message),
      FLine(ALine) {}

namespace {

// A value as written, before the setting it is for gives it a type.
struct TRawValue {
  enum class TKind { Integer, String, Identifier, Set };
  TKind Kind = TKind::Integer;
  std::int64_t Integer = 0;
  std::string Text;
  std::vector<std::string> Items;
};

const char* KindName(TRawValue::TKind Kind) {
  switch (Kind) {
    case TRawValue::TKind::Integer:
      return "an integer";
    case TRawValue::TKind::String:
      return "a string";
    case TRawValue::TKind::Identifier:
      return "an identifier";
    case TRawValue::TKind::Set:
      return "a set";
  }
  return "a value";
}

struct TNamedValue {
  std::string_view Name;
  std::int64_t Value;
};

constexpr std::array ColorNames = {TNamedValue{"clBlack", clBlack}, TNamedValue{"clWhite", clWhite},
                                   TNamedValue{"clBtnFace", clBtnFace},
                                   TNamedValue{"clWindowText", clWindowText}};
constexpr std::array CharsetNames = {
    TNamedValue{"ANSI_CHARSET", ANSI_CHARSET}, TNamedValue{"DEFAULT_CHARSET", DEFAULT_CHARSET},
    TNamedValue{"SYMBOL_CHARSET", SYMBOL_CHARSET}, TNamedValue{"OEM_CHARSET", OEM_CHARSET}};
constexpr std::array FontStyleNames = {
    TNamedValue{"fsBold", fsBold}, TNamedValue{"fsItalic", fsItalic},
    TNamedValue{"fsUnderline", fsUnderline}, TNamedValue{"fsStrikeOut", fsStrikeOut}};

template <std::size_t N>
std::optional<std::int64_t> Lookup(const std::array<TNamedValue, N>& Names, std::string_view Name) {
  for (const TNamedValue& named : Names)
    if (named.Name == Name) return named.Value;
  return std::nullopt;
}

// Concatenates without the temporaries of a chain of operator+, which GCC 12 at -O3 warns
// about wrongly (-Wrestrict).
std::string Join(std::initializer_list<std::string_view> Parts) {
  std::string joined;
  for (std::string_view part : Parts) joined += part;
  return joined;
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

const TCreatableClass* FindCreatable(std::string_view Name) {
  for (const TCreatableClass& creatable : CreatableClasses)
    if (creatable.Name == Name) return &creatable;
  return nullptr;
}

bool IsIdentifierStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IsIdentifierChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

bool EqualsNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) !=
        std::tolower(static_cast<unsigned char>(B[i])))
      return false;
  return true;
}

using TKind = TRawValue::TKind;

class TReader {
 public:
  TReader(std::string_view Text, std::string_view Source, TForm& Root)
      : FText(Text), FSource(Source), FRoot(Root) {}

  void Read();

 private:
  [[noreturn]] void Fail(const std::string& Message) const {
    throw EFormError(FSource, FLine, Message);
  }

  // The characters of the current line still to be read.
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
    if (!Accept(C)) Fail(std::string("expected ") + What);
  }
  std::string_view Identifier(const char* What) {
    SkipSpaces();
    if (FRest.empty() || !IsIdentifierStart(FRest.front())) Fail(std::string("expected ") + What);
    std::size_t length = 1;
    while (length < FRest.size() && IsIdentifierChar(FRest[length])) ++length;
    const std::string_view name = FRest.substr(0, length);
    FRest.remove_prefix(length);
    return name;
  }
  void ExpectLineEnd() {
    SkipSpaces();
    if (!FRest.empty()) Fail("unexpected text '" + std::string(FRest) + "'");
  }

  TRawValue Value();
  void Object(std::string_view Name, std::string_view ClassName);
  void Setting(TPersistent& Target, std::string_view Name);
  TPropertyValue Convert(const TPropertyInfo& Property, const TRawValue& Raw) const;
  [[noreturn]] void Wrong(const TPropertyInfo& Property, const TRawValue& Raw,
                          const char* Expected) const;
  std::int64_t InRange(const TPropertyInfo& Property, const TRawValue& Raw, std::int64_t Low,
                       std::int64_t High) const;
  template <std::size_t N>
  std::int64_t Named(const std::array<TNamedValue, N>& Names, const TRawValue& Raw,
                     const char* What) const;
  // One reading of a written value for each type a setter can take.
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, std::int32_t& Value) const;
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, std::string& Value) const;
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, bool& Value) const;
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, TColor& Value) const;
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, TFontCharset& Value) const;
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, TFontStyles& Value) const;
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, TNotifyEvent& Value) const;
  void Parse(const TPropertyInfo& Property, const TRawValue& Raw, TMouseEvent& Value) const;
  template <std::size_t Kind>
  auto Handler(const TPropertyInfo& Property, const TRawValue& Raw) const;

  std::string_view FText;
  std::string_view FSource;
  TForm& FRoot;
  std::int32_t FLine = 0;
  std::string_view FRest;
  // The objects being read, the root first, and the line each opened on.
  std::vector<std::pair<TPersistent*, std::int32_t>> FOpen;
};

void TReader::Read() {
  bool finished = false;
  std::int32_t rootEnd = 0;
  std::size_t position = 0;
  while (position < FText.size()) {
    const std::size_t newline = FText.find('\n', position);
    std::string_view line = FText.substr(
        position, newline == std::string_view::npos ? std::string_view::npos : newline - position);
    position = newline == std::string_view::npos ? FText.size() + 1 : newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++FLine;
    FRest = line;
    SkipSpaces();
    if (FRest.empty()) continue;
    if (finished) Fail("text after the end of the form");

    const std::string_view word = Identifier("'object', 'end' or a setting");
    if (word == "object") {
      const std::string_view name = Identifier("the object's name");
      Expect(':', "':' after the object's name");
      const std::string_view className = Identifier("the object's class");
      ExpectLineEnd();
      Object(name, className);
    } else if (word == "end") {
      ExpectLineEnd();
      if (FOpen.empty()) Fail("'end' without an object");
      FOpen.pop_back();
      if (FOpen.empty()) {
        finished = true;
        rootEnd = FLine;
      }
    } else {
      if (FOpen.empty()) Fail("expected 'object' to begin the form");
      Setting(*FOpen.back().first, word);
    }
  }
  if (!FOpen.empty()) {
    FLine = FOpen.back().second;
    Fail("the object begun here has no 'end'");
  }
  if (!finished) {
    FLine = std::max(FLine, 1);
    Fail("the description holds no form");
  }
  FLine = rootEnd;
  for (const TPublished::TField& field : FRoot.Published().Fields())
    if (!field.IsBound(FRoot))
      Fail("the form ends without an object for its field '" + field.Name + "'");
}

void TReader::Object(std::string_view Name, std::string_view ClassName) {
  if (FOpen.empty()) {
    if (ClassName != FRoot.ClassName())
      Fail("unknown class '" + std::string(ClassName) + "': this form is a " +
           std::string(FRoot.ClassName()));
    FRoot.SetName(std::string(Name));
    FOpen.emplace_back(&FRoot, FLine);
    return;
  }
  if (FOpen.back().first != &FRoot)
    Fail("a " + std::string(FOpen.back().first->ClassName()) + " cannot hold other objects");
  const TCreatableClass* creatable = FindCreatable(ClassName);
  if (!creatable) Fail("unknown class '" + std::string(ClassName) + "'");
  if (FRoot.FindComponent(Name) || Name == FRoot.Name())
    Fail("a second object called '" + std::string(Name) + "'");
  const TPublished::TField* field = FRoot.Published().FindField(Name);
  if (!field)
    Fail(std::string(FRoot.ClassName()) + " has no field '" + std::string(Name) +
         "' for this object");

  std::unique_ptr<TControl> control = creatable->Create(FRoot);
  control->SetName(std::string(Name));
  if (!field->Bind(FRoot, *control))
    Fail("the field '" + std::string(Name) + "' of " + std::string(FRoot.ClassName()) +
         " cannot hold a " + std::string(ClassName));
  TControl& inserted = static_cast<TControl&>(FRoot.InsertComponent(std::move(control)));
  FRoot.InsertControl(inserted);
  FOpen.emplace_back(&inserted, FLine);
}

void TReader::Setting(TPersistent& Target, std::string_view Name) {
  TPersistent* object = &Target;
  std::string path(Name);
  const TPropertyInfo* property = object->FindProperty(Name);
  while (property && property->Object && Accept('.')) {
    object = &property->Object(*object);
    const std::string_view inner = Identifier("a setting after '.'");
    path += '.';
    path += inner;
    property = object->FindProperty(inner);
  }
  if (!property) Fail(std::string(Target.ClassName()) + " has no setting '" + path + "'");
  if (property->Object)
    Fail("'" + path + "' is an object: give its settings one by one, as " + path + ".Name = ...");
  Expect('=', "'=' after the setting's name");
  const TRawValue raw = Value();
  ExpectLineEnd();
  try {
    property->Set(*object, Convert(*property, raw));
  } catch (const EFormError&) {
    throw;
  } catch (const std::exception& error) {
    Fail("cannot set '" + path + "': " + error.what());
  }
}

TRawValue TReader::Value() {
  SkipSpaces();
  if (FRest.empty()) Fail("expected a value");
  const char first = FRest.front();
  if (first == '\'') {
    TRawValue raw;
    raw.Kind = TRawValue::TKind::String;
    FRest.remove_prefix(1);
    for (;;) {
      const std::size_t quote = FRest.find('\'');
      if (quote == std::string_view::npos) Fail("the string has no closing quote");
      raw.Text += FRest.substr(0, quote);
      FRest.remove_prefix(quote + 1);
      if (FRest.empty() || FRest.front() != '\'') break;
      raw.Text += '\'';
      FRest.remove_prefix(1);
    }
    return raw;
  }
  if (first == '[') {
    TRawValue raw;
    raw.Kind = TRawValue::TKind::Set;
    FRest.remove_prefix(1);
    if (Accept(']')) return raw;
    do {
      raw.Items.emplace_back(Identifier("a set member"));
    } while (Accept(','));
    Expect(']', "',' or ']' in the set");
    return raw;
  }
  if (first == '-' || first == '+' || std::isdigit(static_cast<unsigned char>(first))) {
    TRawValue raw;
    raw.Kind = TRawValue::TKind::Integer;
    const bool negative = first == '-';
    if (first == '-' || first == '+') FRest.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(FRest.data(), FRest.data() + FRest.size(), magnitude);
    if (end == FRest.data()) Fail("expected digits");
    if (error == std::errc::result_out_of_range || magnitude > (std::uint64_t{1} << 32))
      Fail("the number is too large");
    FRest.remove_prefix(static_cast<std::size_t>(end - FRest.data()));
    if (!FRest.empty() && IsIdentifierChar(FRest.front())) Fail("a malformed number");
    raw.Integer =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return raw;
  }
  TRawValue raw;
  raw.Kind = TRawValue::TKind::Identifier;
  raw.Text = Identifier("a value");
  return raw;
}

TPropertyValue TReader::Convert(const TPropertyInfo& Property, const TRawValue& Raw) const {
  TPropertyValue value = Property.EmptyValue();
  std::visit([&](auto& typed) { Parse(Property, Raw, typed); }, value);
  return value;
}

[[noreturn]] void TReader::Wrong(const TPropertyInfo& Property, const TRawValue& Raw,
                                 const char* Expected) const {
  Fail("'" + std::string(Property.Name) + "' takes " + Expected + ", not " + KindName(Raw.Kind));
}

std::int64_t TReader::InRange(const TPropertyInfo& Property, const TRawValue& Raw, std::int64_t Low,
                              std::int64_t High) const {
  if (Raw.Integer < Low || Raw.Integer > High)
    Fail(Join({"'", Property.Name, "' takes a value from ", std::to_string(Low), " to ",
               std::to_string(High), ", not ", std::to_string(Raw.Integer)}));
  return Raw.Integer;
}

template <std::size_t N>
std::int64_t TReader::Named(const std::array<TNamedValue, N>& Names, const TRawValue& Raw,
                            const char* What) const {
  const std::optional<std::int64_t> value = Lookup(Names, Raw.Text);
  if (!value) Fail("'" + Raw.Text + "' is not " + What);
  return *value;
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw,
                    std::int32_t& Value) const {
  if (Raw.Kind != TKind::Integer) Wrong(Property, Raw, "an integer");
  Value = static_cast<std::int32_t>(InRange(Property, Raw, INT32_MIN, INT32_MAX));
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw, std::string& Value) const {
  if (Raw.Kind != TKind::String) Wrong(Property, Raw, "a string");
  Value = Raw.Text;
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw, bool& Value) const {
  const bool identifier = Raw.Kind == TKind::Identifier;
  if (identifier && EqualsNoCase(Raw.Text, "True"))
    Value = true;
  else if (identifier && EqualsNoCase(Raw.Text, "False"))
    Value = false;
  else
    Wrong(Property, Raw, "True or False");
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw, TColor& Value) const {
  if (Raw.Kind == TKind::Integer)
    Value = static_cast<TColor>(InRange(Property, Raw, 0, 0xFFFFFF));
  else if (Raw.Kind == TKind::Identifier)
    Value = static_cast<TColor>(Named(ColorNames, Raw, "a colour"));
  else
    Wrong(Property, Raw, "a colour");
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw,
                    TFontCharset& Value) const {
  if (Raw.Kind == TKind::Integer)
    Value = static_cast<TFontCharset>(InRange(Property, Raw, 0, 255));
  else if (Raw.Kind == TKind::Identifier)
    Value = static_cast<TFontCharset>(Named(CharsetNames, Raw, "a character set"));
  else
    Wrong(Property, Raw, "a character set");
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw, TFontStyles& Value) const {
  if (Raw.Kind != TKind::Set) Wrong(Property, Raw, "a set of font styles");
  for (const std::string& item : Raw.Items) {
    const std::optional<std::int64_t> style = Lookup(FontStyleNames, item);
    if (!style) Fail("'" + item + "' is not a font style");
    Value.Include(static_cast<TFontStyle>(*style));
  }
}

// The handler the value names, made for the root form; Kind is the alternative of the
// published handler's maker that fits the setting.
template <std::size_t Kind>
auto TReader::Handler(const TPropertyInfo& Property, const TRawValue& Raw) const {
  if (Raw.Kind != TKind::Identifier) Wrong(Property, Raw, "the name of a handler");
  const TPublished::THandler* handler = FRoot.Published().FindHandler(Raw.Text);
  if (!handler) Fail(std::string(FRoot.ClassName()) + " has no handler '" + Raw.Text + "'");
  const auto* make = std::get_if<Kind>(&handler->Make);
  if (!make)
    Fail("the handler '" + Raw.Text + "' does not fit '" + std::string(Property.Name) + "'");
  return (*make)(FRoot);
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw,
                    TNotifyEvent& Value) const {
  Value = Handler<0>(Property, Raw);
}

void TReader::Parse(const TPropertyInfo& Property, const TRawValue& Raw, TMouseEvent& Value) const {
  Value = Handler<1>(Property, Raw);
}

}  // namespace

void ReadForm(std::string_view Text, std::string_view Source, TForm& Root) {
  TReader(Text, Source, Root).Read();
}
