// Input fields set up for a test.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "field/input_field.h"

// A field of `Capacity` holding `text`; a text the slots cannot hold is a fault of the test.
template <uint8_t Capacity>
InputField<Capacity> fieldHolding(std::string_view text) {
  if (text.size() > Capacity) throw std::invalid_argument("more text than the field holds");
  InputField<Capacity> field;
  for (size_t k = 0; k < Capacity && k < text.size(); ++k) {
    fieldSlots(field.record)[k] = static_cast<uint8_t>(text[k]);
  }
  return field;
}
