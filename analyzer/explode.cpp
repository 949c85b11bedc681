// Exploding opens and imploding closes: frames from the middle outwards, tones, and the record stack.
#include "analyzer/explode.h"

#include <algorithm>

#include "analyzer/frame.h"

namespace analyzer {

namespace {

constexpr std::uint16_t first_divisor = 500;
constexpr std::uint16_t divisor_step = 100;

}  // namespace

kit::Handle explode_window(Tarivon& t, int top, int left, int bottom, int right, int style,
                           std::uint8_t border_attr, std::uint8_t window_attr) {
  if (!kit::reserve(t.kit, explode_record_bytes)) return 0;
  t.explode_stack.push_back({});
  ExplodeRecord& record = t.explode_stack.back();

  const int half = (bottom - top) / 2;
  // A window under three rows has no frames; its step is never used.
  const int step = half > 0 ? (right - left) / (2 * half) : 0;
  for (int n = half - 1; n >= 1; --n) {
    if (kit::open_window(t.kit, top + n, left + step * n, bottom - n, right - step * n, style, border_attr,
                         window_attr) == 0)
      window_failure(t, exit_fatal);
    kit::present_frame(t.kit);  // each frame is seen on its own
    kit::close_window(t.kit);
    ++record.layers;
  }
  const kit::Handle window =
      kit::open_window(t.kit, top, left, bottom, right, style, border_attr, window_attr);
  if (window == 0) window_failure(t, exit_fatal);
  ++record.layers;
  record.window = window;
  record.divisor = first_divisor;
  kit::tone(t.kit, first_divisor, 1);
  return window;
}

int implode_window(Tarivon& t) {
  if (t.explode_stack.empty()) return kit::err_stack_empty;
  kit::close_window(t.kit);
  const ExplodeRecord record = t.explode_stack.back();
  std::uint16_t divisor = record.divisor;
  for (int layer = 0; layer < record.layers; ++layer) {
    // The PC timer takes a divisor of 0 as 65536.
    kit::tone(t.kit, divisor == 0 ? 65536u : divisor, 1);
    divisor = static_cast<std::uint16_t>(divisor - divisor_step);
  }
  t.explode_stack.pop_back();
  kit::release(t.kit, explode_record_bytes);
  return 0;
}

void forget_explode_record(Tarivon& t, kit::Handle window) {
  auto& stack = t.explode_stack;
  auto it = std::find_if(stack.begin(), stack.end(),
                         [window](const ExplodeRecord& r) { return r.window == window; });
  if (it == stack.end()) return;
  stack.erase(it);
  kit::release(t.kit, explode_record_bytes);
}

}  // namespace analyzer
