// The layers: each folder of the programs includes only from itself and the folders below it, and
// only platform/ knows a terminal, a tty or a sound device. A folder the table does not know fails,
// so a new one takes its place in the table before anything is built on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
  std::string_view folder;
  std::vector<std::string_view> may_include;  // prefixes of the project headers it may name
};

const Layer layers[] = {
    {"common/", {"common/"}},
    {"tariff/", {"tariff/", "common/"}},
    {"kit/", {"kit/", "common/ascii.h"}},  // a header of its own, nothing to link
    {"line_input/", {"line_input/", "common/ascii.h"}},
    // The platforms implement the interfaces to the outside (kit_interface), not the window kit.
    {"platform/tty/", {"platform/tty/", "kit/keys.h", "common/"}},
    {"platform/terminal/",
     {"platform/terminal/", "platform/tty/", "kit/keys.h", "kit/screen.h", "kit/platform.h", "common/"}},
    {"platform/console/", {"platform/console/", "platform/tty/", "line_input/console.h", "common/"}},
    {"analyzer/", {"analyzer/", "kit/", "tariff/", "common/"}},
    {"entry/", {"entry/", "line_input/", "tariff/", "common/"}},
    {"bandedit/", {"bandedit/", "line_input/", "tariff/", "common/"}},
    {"query/", {"query/", "tariff/", "common/"}},
    {"dbtool/", {"dbtool/", "tariff/", "common/"}},
};

// A program's main() builds the real platform and hands it to the program's entry function.
constexpr std::string_view real_platform = "platform/";

// Tests, fuzzers, benchmarks and developer tools may reach any layer.
const std::vector<std::string_view> outside_the_layers = {"tests", "fuzz", "bench", "tools"};

// What only platform/ may include.
const std::vector<std::string_view> platform_headers = {
    "<curses.h>", "<ncurses", "<term.h>", "<termios.h>", "<alsa/", "<sys/ioctl.h>", "<linux/kd.h>"};

const Layer* layer_of(std::string_view file) {
  const Layer* found = nullptr;
  for (const Layer& layer : layers)
    if (file.starts_with(layer.folder) && (!found || layer.folder.size() > found->folder.size()))
      found = &layer;
  return found;
}

// The sources of the programs, by their path from the top of the tree.
std::vector<std::string> program_sources() {
  const fs::path top = TARIVON_SOURCE_DIR;
  std::vector<std::string> files;
  for (const fs::directory_entry& dir : fs::directory_iterator(top)) {
    const std::string name = dir.path().filename().string();
    if (!dir.is_directory() || name.starts_with(".") || name.starts_with("build")) continue;
    bool outside = false;
    for (const std::string_view o : outside_the_layers) outside = outside || name == o;
    if (outside) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path())) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".c"))
        files.push_back(fs::relative(e.path(), top).generic_string());
    }
  }
  return files;
}

TEST(Layering, EachFolderIncludesOnlyTheFoldersBelowIt) {
  const std::vector<std::string> files = program_sources();
  ASSERT_FALSE(files.empty()) << TARIVON_SOURCE_DIR;
  std::map<std::string_view, int> seen;  // sources per layer, to see that the table is used
  for (const std::string& file : files) {
    const Layer* layer = layer_of(file);
    if (!layer) {
      ADD_FAILURE() << file << " lies in a folder the table of layers does not know";
      continue;
    }
    ++seen[layer->folder];
    const bool is_main = file.ends_with("/main.cpp");
    std::ifstream in(fs::path(TARIVON_SOURCE_DIR) / file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      if (!line.starts_with("#include")) continue;
      const std::string_view included = std::string_view(line).substr(line.find_first_of("<\""));
      if (included.starts_with("\"")) {
        const std::string_view path = included.substr(1, included.find('"', 1) - 1);
        bool allowed = is_main && path.starts_with(real_platform);
        for (const std::string_view prefix : layer->may_include)
          allowed = allowed || path.starts_with(prefix);
        EXPECT_TRUE(allowed) << file << ":" << n << " includes " << path << ", above or beside its layer";
      } else if (!layer->folder.starts_with(real_platform)) {
        for (const std::string_view header : platform_headers)
          EXPECT_FALSE(included.starts_with(header)) << file << ":" << n << " includes " << included;
      }
    }
  }
  for (const Layer& layer : layers) EXPECT_GT(seen[layer.folder], 0) << layer.folder << " holds no source";
}

}  // namespace
