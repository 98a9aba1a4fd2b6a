#pragma once

#include <string>
#include <string_view>
#include <vector>

// A parsed JSON document: as much of the format as reading a compositor's answers needs, and
// strict about the rest, so that a changed answer fails loudly instead of being misread.
class TJson {
 public:
  enum class TKind { Null, Boolean, Number, String, Array, Object };

  // Throws std::runtime_error naming the offset of the first thing it cannot read.
  static TJson Parse(std::string_view Text);

  TKind Kind() const { return FKind; }
  bool AsBoolean() const;
  double AsNumber() const;
  const std::string& AsString() const;
  // The elements of an array, or the values of an object in their order.
  const std::vector<TJson>& Items() const;
  // The member of an object with this key, or nullptr when it has none or is no object.
  const TJson* Find(std::string_view Key) const;

 private:
  friend class TJsonReader;
  TKind FKind = TKind::Null;
  bool FBoolean = false;
  double FNumber = 0;
  std::string FString;
  std::vector<std::string> FKeys;
  std::vector<TJson> FItems;
};
