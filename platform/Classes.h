#pragma once

// The roots of the library's classes: objects, persistent objects whose stored settings a form
// description sets by name, components that own components, and the events handlers take.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Types.h"

// The root of every class of the library and of the program.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       std::int32_t X, std::int32_t Y)>;

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontCharset : std::uint8_t {
  ANSI_CHARSET = 0,
  DEFAULT_CHARSET = 1,
  SYMBOL_CHARSET = 2,
  OEM_CHARSET = 255
};

// The types of value a stored setting takes, each the type its setter takes.
enum class TValueKind : std::uint8_t {
  Integer,      // std::int32_t
  String,       // std::string
  Boolean,      // bool
  Color,        // TColor
  Charset,      // TFontCharset
  FontStyles,   // TFontStyles
  NotifyEvent,  // TNotifyEvent
  MouseEvent,   // TMouseEvent
};

class TPersistent;

// One stored setting of a class: its name, and either how to set it or, for a setting that is
// an object of its own such as a font, how to reach that object.
struct TPropertyInfo {
  std::string_view Name;
  // What the form reader reads the text as, so that the value reaches the setter as the type
  // it takes.
  TValueKind Kind = TValueKind::Integer;
  // Passes the value at Value, of the type Kind names, to the setter, which may move from it.
  // Untyped, so that one reader's code serves every setter of every class.
  void (*Set)(TPersistent& Instance, void* Value) = nullptr;
  TPersistent& (*Object)(TPersistent& Instance) = nullptr;
};

namespace PropertyDetail {
template <auto Method>
struct TMethodTraits;
template <class TClass, class TArgument, void (TClass::*Method)(TArgument)>
struct TMethodTraits<Method> {
  using Class = TClass;
  using Value = std::remove_cvref_t<TArgument>;
};
template <class TClass, class TResult, TResult& (TClass::*Method)()>
struct TMethodTraits<Method> {
  using Class = TClass;
};
template <class TValue>
constexpr TValueKind KindOf() {
  if constexpr (std::is_same_v<TValue, std::int32_t>)
    return TValueKind::Integer;
  else if constexpr (std::is_same_v<TValue, std::string>)
    return TValueKind::String;
  else if constexpr (std::is_same_v<TValue, bool>)
    return TValueKind::Boolean;
  else if constexpr (std::is_same_v<TValue, TColor>)
    return TValueKind::Color;
  else if constexpr (std::is_same_v<TValue, TFontCharset>)
    return TValueKind::Charset;
  else if constexpr (std::is_same_v<TValue, TFontStyles>)
    return TValueKind::FontStyles;
  else if constexpr (std::is_same_v<TValue, TNotifyEvent>)
    return TValueKind::NotifyEvent;
  else {
    static_assert(std::is_same_v<TValue, TMouseEvent>, "a setter must take a TValueKind's type");
    return TValueKind::MouseEvent;
  }
}
template <auto Setter>
void Invoke(TPersistent& Instance, void* Value) {
  using Traits = TMethodTraits<Setter>;
  (static_cast<typename Traits::Class&>(Instance).*
   Setter)(std::move(*static_cast<typename Traits::Value*>(Value)));
}
template <auto Getter>
TPersistent& Reach(TPersistent& Instance) {
  return (static_cast<typename TMethodTraits<Getter>::Class&>(Instance).*Getter)();
}
}  // namespace PropertyDetail

// A setting set through a setter method, which takes one of the types of TValueKind.
template <auto Setter>
constexpr TPropertyInfo Property(std::string_view Name) {
  using Value = typename PropertyDetail::TMethodTraits<Setter>::Value;
  return {Name, PropertyDetail::KindOf<Value>(), &PropertyDetail::Invoke<Setter>, nullptr};
}

// A setting that is an object of its own, reached through a method that returns it.
template <auto Getter>
constexpr TPropertyInfo ObjectProperty(std::string_view Name) {
  return {Name, TValueKind::Integer, nullptr, &PropertyDetail::Reach<Getter>};
}

// Anything whose settings the form description can hold.
class TPersistent : public TObject {
 public:
  virtual std::string_view ClassName() const = 0;
  // The stored setting called Name, looked up through the class and its ancestors, or null.
  virtual const TPropertyInfo* FindProperty(std::string_view Name) const;
};

// Finds Name in a class's own table of settings.
const TPropertyInfo* FindIn(std::span<const TPropertyInfo> Table, std::string_view Name);

// A named part of the program that owns the components made with it as owner.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner) : FOwner(AOwner) {}

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(std::string AName) { FName = std::move(AName); }

  // Takes ownership of a component whose owner is this one.
  TComponent& InsertComponent(std::unique_ptr<TComponent> Component);
  void RemoveComponent(const TComponent& Component);
  std::span<const std::unique_ptr<TComponent>> Components() const { return FComponents; }
  TComponent* FindComponent(std::string_view Name) const;

 private:
  TComponent* FOwner;
  std::string FName;
  std::vector<std::unique_ptr<TComponent>> FComponents;
};
