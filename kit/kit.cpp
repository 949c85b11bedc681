// The kit's state: construction and the memory it may hold.
#include "kit/kit.h"

#include <algorithm>

#include "kit/fields.h"
#include "kit/window.h"

namespace kit {

Kit::Kit(Platform& p) : platform(p) {}
Kit::~Kit() = default;

bool reserve(Kit& kit, std::size_t bytes) {
  if (kit.memory_used > kit.memory_limit || bytes > kit.memory_limit - kit.memory_used) {
    kit.error = err_memory;
    return false;
  }
  kit.memory_used += bytes;
  return true;
}

void release(Kit& kit, std::size_t bytes) {
  kit.memory_used -= std::min(bytes, kit.memory_used);
}

}  // namespace kit
