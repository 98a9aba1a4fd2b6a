#include "platform/Classes.h"

#include <algorithm>

const TPropertyInfo* TPersistent::FindProperty(std::string_view) const { return nullptr; }

const TPropertyInfo* FindIn(std::span<const TPropertyInfo> Table, std::string_view Name) {
  const auto found = std::find_if(Table.begin(), Table.end(),
                                  [&](const TPropertyInfo& p) { return p.Name == Name; });
  return found == Table.end() ? nullptr : &*found;
}

TComponent& TComponent::InsertComponent(std::unique_ptr<TComponent> Component) {
  FComponents.push_back(std::move(Component));
  return *FComponents.back();
}

void TComponent::RemoveComponent(const TComponent& Component) {
  std::erase_if(FComponents, [&](const auto& owned) { return owned.get() == &Component; });
}

TComponent* TComponent::FindComponent(std::string_view Name) const {
  for (const auto& component : FComponents)
    if (component->Name() == Name) return component.get();
  return nullptr;
}
