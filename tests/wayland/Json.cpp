/*
 * Turns JSON text into a tree of TJson values in one pass from left to right. Parse hands the text
 * to a TJsonReader, whose Document reads one value and refuses anything but spaces after it; Value
 * picks the kind from what comes next and calls itself for elements and members. The reader's
 * methods share the offset FAt, which only moves forward, and report bad text through Fail as an
 * exception. The accessors at the end check the kind before they hand out a value.
 */
#include "tests/wayland/Json.h"

#include <cstdlib>
#include <stdexcept>

class TJsonReader {
 public:
  explicit TJsonReader(std::string_view Text) : FText(Text) {}

  TJson Document() {
    TJson value = Value(0);
    SkipSpace();
    if (FAt != FText.size()) Fail("text after the document");
    return value;
  }

 private:
  // Deeper than any answer of a compositor, shallow enough for the stack.
  static constexpr int MaxDepth = 200;

  // FAt may already be past the offending character, since String and Hex4 step over a character
  // before they judge it.
  [[noreturn]] void Fail(const std::string& What) const {
    throw std::runtime_error("JSON: " + What + " at offset " + std::to_string(FAt));
  }

  void SkipSpace() {
    while (FAt < FText.size() &&
           (FText[FAt] == ' ' || FText[FAt] == '\t' || FText[FAt] == '\n' || FText[FAt] == '\r'))
      ++FAt;
  }

  bool Take(char C) {
    SkipSpace();
    if (FAt < FText.size() && FText[FAt] == C) {
      ++FAt;
      return true;
    }
    return false;
  }

  void Expect(char C) {
    if (!Take(C)) Fail(std::string("expected '") + C + "'");
  }

  // Skips no spaces, since it also looks for the second half of a surrogate pair. Only the prefix
  // is compared: truex yields true, and the x left over is refused by whoever reads next.
  bool TakeWord(std::string_view Word) {
    if (FText.substr(FAt, Word.size()) != Word) return false;
    FAt += Word.size();
    return true;
  }

  TJson Value(int Depth) {
    // The document itself is depth 0, so 201 nested arrays pass and the 202nd fails.
    if (Depth > MaxDepth) Fail("nesting too deep");
    SkipSpace();
    if (FAt >= FText.size()) Fail("unexpected end");
    TJson value;
    const char c = FText[FAt];
    if (c == '{') {
      ++FAt;
      value.FKind = TJson::TKind::Object;
      // Only an empty object may close here. After a comma the loop demands a key, which is how
      // {"a":1,} is refused.
      if (Take('}')) return value;
      do {
        SkipSpace();
        if (FAt >= FText.size() || FText[FAt] != '"') Fail("expected a key");
        // FKeys and FItems grow in step, one key per value; Find relies on the equal indexes.
        value.FKeys.push_back(String());
        Expect(':');
        value.FItems.push_back(Value(Depth + 1));
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++FAt;
      value.FKind = TJson::TKind::Array;
      if (Take(']')) return value;
      do value.FItems.push_back(Value(Depth + 1));
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.FKind = TJson::TKind::String;
      value.FString = String();
    } else if (TakeWord("true")) {
      value.FKind = TJson::TKind::Boolean;
      value.FBoolean = true;
    } else if (TakeWord("false")) {
      value.FKind = TJson::TKind::Boolean;
    } else if (TakeWord("null")) {
      value.FKind = TJson::TKind::Null;
    } else {
      // Whatever starts no other kind lands here, so tru fails for want of a digit.
      value.FKind = TJson::TKind::Number;
      value.FNumber = Number();
    }
    return value;
  }

  double Number() {
    const std::size_t start = FAt;
    const auto digits = [&] {
      const std::size_t from = FAt;
      while (FAt < FText.size() && FText[FAt] >= '0' && FText[FAt] <= '9') ++FAt;
      if (FAt == from) Fail("expected a digit");
    };
    if (FAt < FText.size() && FText[FAt] == '-') ++FAt;
    // A leading 0 stands alone: 01 is read as 0, and the 1 is then refused as text after the
    // document.
    if (FAt < FText.size() && FText[FAt] == '0')
      ++FAt;
    else
      digits();
    if (FAt < FText.size() && FText[FAt] == '.') {
      ++FAt;
      digits();
    }
    if (FAt < FText.size() && (FText[FAt] == 'e' || FText[FAt] == 'E')) {
      ++FAt;
      if (FAt < FText.size() && (FText[FAt] == '+' || FText[FAt] == '-')) ++FAt;
      digits();
    }
    // strtod needs a terminated string, which a view need not be, hence the copy. The checks above
    // come first because strtod alone would also take forms such as inf or 0x10.
    return std::strtod(std::string(FText.substr(start, FAt - start)).c_str(), nullptr);
  }

  unsigned Hex4() {
    if (FAt + 4 > FText.size()) Fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = FText[FAt++];
      code <<= 4;
      if (h >= '0' && h <= '9')
        code |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        code |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        code |= static_cast<unsigned>(h - 'A' + 10);
      else
        Fail("bad \\u escape");
    }
    return code;
  }

  // The lead byte tells the length and each further byte carries six bits: 0x20AC becomes E2 82
  // AC.
  static void AppendUtf8(std::string& Out, unsigned Code) {
    const auto byte = [&](unsigned b) { Out.push_back(static_cast<char>(b)); };
    if (Code < 0x80) {
      byte(Code);
    } else if (Code < 0x800) {
      byte(0xC0 | (Code >> 6));
      byte(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
      byte(0xE0 | (Code >> 12));
      byte(0x80 | ((Code >> 6) & 0x3F));
      byte(0x80 | (Code & 0x3F));
    } else {
      byte(0xF0 | (Code >> 18));
      byte(0x80 | ((Code >> 12) & 0x3F));
      byte(0x80 | ((Code >> 6) & 0x3F));
      byte(0x80 | (Code & 0x3F));
    }
  }

  std::string String() {
    ++FAt;  // The opening quote.
    std::string text;
    for (;;) {
      if (FAt >= FText.size()) Fail("unterminated string");
      const char c = FText[FAt++];
      if (c == '"') return text;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
      // text would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      if (FAt >= FText.size()) Fail("unterminated string");
      switch (const char e = FText[FAt++]; e) {
        case '"':
        case '\\':
        case '/':
          text.push_back(e);
          break;
        case 'b':
          text.push_back('\b');
          break;
        case 'f':
          text.push_back('\f');
          break;
        case 'n':
          text.push_back('\n');
          break;
        case 'r':
          text.push_back('\r');
          break;
        case 't':
          text.push_back('\t');
          break;
        case 'u': {
          unsigned code = Hex4();
          if (code >= 0xD800 && code < 0xDC00) {
            if (!TakeWord("\\u")) Fail("lone surrogate");
            const unsigned low = Hex4();
            if (low < 0xDC00 || low >= 0xE000) Fail("lone surrogate");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            Fail("lone surrogate");
          }
          AppendUtf8(text, code);
          break;
        }
        default:
          Fail("bad escape");
      }
    }
  }

  std::string_view FText;
  std::size_t FAt = 0;
};

TJson TJson::Parse(std::string_view Text) { return TJsonReader(Text).Document(); }

bool TJson::AsBoolean() const {
  if (FKind != TKind::Boolean) throw std::runtime_error("JSON: not a boolean");
  return FBoolean;
}

double TJson::AsNumber() const {
  if (FKind != TKind::Number) throw std::runtime_error("JSON: not a number");
  return FNumber;
}

const std::string& TJson::AsString() const {
  if (FKind != TKind::String) throw std::runtime_error("JSON: not a string");
  return FString;
}

const std::vector<TJson>& TJson::Items() const {
  if (FKind != TKind::Array && FKind != TKind::Object)
    throw std::runtime_error("JSON: neither an array nor an object");
  return FItems;
}

// With a repeated key the first one wins. The pointer leads into this object and is good no longer
// than it.
const TJson* TJson::Find(std::string_view Key) const {
  if (FKind != TKind::Object) return nullptr;
  for (std::size_t i = 0; i < FKeys.size(); ++i)
    if (FKeys[i] == Key) return &FItems[i];
  return nullptr;
}
