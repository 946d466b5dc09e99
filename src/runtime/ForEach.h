#pragma once

#include "runtime/Effect.h"
#include "runtime/IdentifiedVector.h"

#include <string>

namespace corvale {

// Every effect an element of a collection starts carries this id, so removing the element cancels them all.
inline CancelID elementCancelID(std::string elementID) { return CancelID{"element", std::move(elementID)}; }

// Runs the child feature on one element and lifts its effects into the parent: child actions come back through
// `embed(id, childAction)`. An action for an id that is not in the collection is dropped.
template <class ParentAction, class Child, class T, class Embed, class Text>
Effect<ParentAction> reduceElement(const Child& child, IdentifiedVector<T>& elements,
                                   const typename IdentifiedVector<T>::ID& id, const typename Child::Action& action,
                                   Embed embed, Text idText) {
  T* element = elements.find(id);
  if (!element) return Effect<ParentAction>::none();
  return child.reduce(*element, action)
      .template map<ParentAction>([id, embed](typename Child::Action childAction) { return embed(id, std::move(childAction)); })
      .cancellable(elementCancelID(idText(id)));
}

// Cancels the effects of every element whose id was in `before` and is gone now.
template <class ParentAction, class T, class Text>
Effect<ParentAction> cancelRemovedElements(const std::vector<typename IdentifiedVector<T>::ID>& before,
                                           const IdentifiedVector<T>& after, Text idText) {
  std::vector<Effect<ParentAction>> cancels;
  for (const auto& id : before)
    if (!after.contains(id)) cancels.push_back(Effect<ParentAction>::cancel(elementCancelID(idText(id))));
  return Effect<ParentAction>::merge(std::move(cancels));
}

}  // namespace corvale
