// The frame of tarivon: start-up in its order, the prefix loop, the exit.
#include "analyzer/frame.h"

#include <optional>
#include <string>
#include <vector>

#include "analyzer/compute.h"
#include "analyzer/explode.h"
#include "analyzer/results.h"
#include "analyzer/screens.h"
#include "analyzer/window_look.h"
#include "common/ascii.h"
#include "tariff/area_codes.h"
#include "tariff/prefix.h"

namespace analyzer {

namespace {

// The decimal value the way atoi reads it: leading blanks, then digits up to the first other character.
int leading_number(std::string_view text) {
  // Only blanks are skipped, so a tab or a sign in front gives 0, as does text without digits: "
  // " gives 0, " 25" gives 25.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  // The bound on value keeps the sum from overflowing: a digit is added only while it is below
  // 100000, so it can reach 999999 at most.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

void open_prefix_window(Tarivon& t) {
  constexpr WindowRect r = prefix_window_rect;
  // From the second prompt on, the window normally still stands, so it is brought to the top
  // instead of another being opened over it.
  if (const kit::Handle h = kit::window_at(t.kit, r.top, r.left)) {
    kit::activate(t.kit, h);
    return;
  }
  // Without this window there is no prompt to run: the same end as any window that cannot open.
  if (kit::open_window(t.kit, r.top, r.left, r.bottom, r.right, window_style, window_attr, window_attr) == 0)
    window_failure(t, exit_fatal);
  kit::set_title(t.kit, "\xB4 PREFIX ENTRY \xC3", kit::title_centre, window_attr);
  kit::add_shadow(t.kit, shadow_attr);
}

// The configuration's directory and rates are stored before the pause, but the database names only
// after check_databases has gone through them, because an empty database_name has to mean that the
// area code has no usable database.
void start_up_after_configuration(Tarivon& t, tariff::Configuration config) {
  draw_splash(t);
  t.rates = config.rates;
  t.config_directory = config.directory;
  splash_pause(t);
  std::vector<std::string> passed_over;
  tariff::check_databases(config, &passed_over);
  for (const std::string& warning : passed_over) t.kit.platform.write_stderr("tarivon: " + warning + "\n");
  for (std::size_t i = 0; i < tariff::area_count; ++i)
    slot_in_file_order(t, static_cast<int>(i)).database_name = config.database_names[i];
  draw_main_screen(t);
  // Set only once the main screen is drawn, since show_clock writes on its top bar and would
  // otherwise mark the splash. The callback refers to t, so t must stay in place while its kit
  // runs.
  kit::set_idle(t.kit, [&t] { show_clock(t); });
  show_databases(t);
  // Without memory for the binding F2 simply does nothing.
  kit::bind_hot_key(
      t.kit, kit::keys::f2, [&t] { toggle_compute(t); }, 0);
}

void prefix_loop(Tarivon& t) {
  for (;;) {
    t.match_count = 0;
    // Only the handles are forgotten here. The windows themselves stay readable during the prompt,
    // until show_lookup_results closes the side ones and reuses the centre one.
    for (AreaSlot& slot : t.slots) slot.result_window = 0;
    if (ask_prefix(t) == 0) return;
    show_lookup_results(t, t.prefix_text);
  }
}

void exit_to_shell(Tarivon& t) {
  // The windows go first, so that the start-up copy is drawn last and nothing of theirs is left
  // over it.
  kit::close_all(t.kit);
  restore_startup_screen(t);
  kit::place_cursor(t.kit, 23, 0);
  kit::show_cursor(t.kit);
  t.kit.platform.set_numlock(false);
  kit::present(t.kit);
}

}  // namespace

void window_failure(Tarivon& t, int code) {
  std::string message = "\n";
  message += kit::error_text(t.kit);
  message += "\n";
  t.kit.platform.write_stdout(message);
  throw FatalExit{code};
}

// The slots are stored in search order, so search_position must be the inverse of the search_order
// that gave them their area codes.
AreaSlot& slot_in_file_order(Tarivon& t, int index) {
  return t.slots[tariff::search_position(static_cast<std::size_t>(index))];
}

void parse_switches(kit::Kit& kit, std::span<const std::string_view> args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The first argument that is no switch ends the parsing: in "-m x -c" the -c is never seen. A
    // lone "-" has no letters and is passed over.
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return;
    for (const char c : arg.substr(1)) {
      switch (common::ascii::to_lower(c)) {
        case 'c':
          kit::set_screen_option(kit, kit::option_cga_snow);
          break;
        case 'b':
        case 'm':
          kit::set_screen_option(kit, kit::option_monochrome);
          break;
        default:
          return;  // an unknown letter ends the switches; what was set stays set
      }
    }
  }
}

// Judged by the number and not by the length of the text: a field holding "2" counts as 2 and is
// refused.
int check_prefix(Tarivon& t, std::string_view text) {
  if (tariff::prefix_in_range(leading_number(text))) return 0;
  t.kit.platform.write_stdout("\a");
  return 1;
}

int ask_prefix(Tarivon& t) {
  open_prefix_window(t);
  kit::print_window(t.kit, 0, 1, window_attr, "Enter Prefix: ");
  kit::begin_fields(t.kit, 0x03, 0x07);
  kit::define_field(
      t.kit, 0, 16, t.prefix_text, "###", kit::Conversion::none, kit::StartMode::blank,
      [&t](std::string_view text) { return check_prefix(t, text); }, 0);
  // Esc is settled before prefix_text is looked at, so digits left in it cannot start a lookup.
  if (kit::run_fields(t.kit) == kit::err_escape) return 0;
  return leading_number(t.prefix_text);
}

int run_tarivon(Tarivon& t, std::span<const std::string_view> args) {
  try {
    kit::init_screen(t.kit);
    // The switches set options on the kit, so they are read after init_screen and before anything
    // is drawn.
    parse_switches(t.kit, args);
    save_and_clear_screen(t);
    t.kit.platform.set_numlock(true);
    const tariff::ConfigSearch search = tariff::ConfigSearch::from_environment();
    tariff::ConfigurationLookup lookup = tariff::open_configuration(search);
    for (const std::string& warning : lookup.warnings)
      t.kit.platform.write_stderr("tarivon: " + warning + "\n");
    // Found but not readable to its end is no configuration either, and said as such.
    std::optional<tariff::Configuration> config;
    if (lookup.file) {
      std::string read_failure;
      config = tariff::read_configuration(std::move(*lookup.file), read_failure);
      // A file that opened but failed while being read joins the path of one that could not be
      // opened, and the message below needs only lookup.failure.
      if (!config) lookup.failure = read_failure;
    }
    if (!config) {
      t.kit.platform.write_stdout(tariff::config_missing_message);
      if (lookup.failure)
        t.kit.platform.write_stderr("tarivon: cannot read " + *lookup.failure + "\n");
      else
        t.kit.platform.write_stderr("Looked in:\n" + tariff::describe_configuration_places(search, "  "));
      kit::present(t.kit);
      return exit_fatal;
    }
    start_up_after_configuration(t, std::move(*config));
    prefix_loop(t);
    exit_to_shell(t);
    return 0;
  } catch (const FatalExit& fatal) {
    // This way out passes by exit_to_shell, so the start-up screen is not put back and the error
    // text is not covered by it.
    kit::present(t.kit);  // the windows stay as they stood
    return fatal.code;
  }
}

int run_tarivon(kit::Platform& platform, std::span<const std::string_view> args) {
  Tarivon t(platform);
  return run_tarivon(t, args);
}

}  // namespace analyzer
