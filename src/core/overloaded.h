// One visitor made of several lambdas, for std::visit over the core's variants: each
// alternative gets its own typed branch, and the visit is one jump, as a switch is.
#pragma once

namespace pelto {

template <class... Branches>
struct Overloaded : Branches... {
  using Branches::operator()...;
};

template <class... Branches>
Overloaded(Branches...) -> Overloaded<Branches...>;

}  // namespace pelto
