// The sample data in data/: well-formed files, all three databases usable, every cost row under $10.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/prefix_db.h"
#include "tariff/bands.h"
#include "tariff/config.h"
#include "tariff/pricing.h"
#include "tests/support/files.h"

namespace {

const std::filesystem::path data_dir = SAMPLE_DATA_DIR;

TEST(SampleData, ConfigurationNamesThreeWellFormedDatabasesWithAffordableRates) {
  test::WorkDir scratch;  // restores the working directory and PATH afterwards
  std::filesystem::current_path(data_dir);
  auto in = tariff::open_configuration().file;
  ASSERT_TRUE(in);
  std::string failure;
  tariff::Configuration config = tariff::read_configuration(std::move(*in), failure).value();
  tariff::check_databases(config);

  for (const std::string& name : config.database_names) {
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), 14u) << name;
    std::string bytes = test::read_file(data_dir / name);
    ASSERT_EQ(bytes.size() % 29, 0u) << name;
    for (std::size_t at = 0; at < bytes.size(); at += 29) {
      std::string line = bytes.substr(at, 29);
      ASSERT_EQ(line.substr(27), "\r\n") << name << " at " << at;
      ASSERT_EQ(line.find_first_of("\r\n\x1a"), 27u) << name << " at " << at;
      ASSERT_TRUE(tariff::is_band(line[26])) << name << " at " << at;
      EXPECT_LT(line.find_last_not_of(' ', 22), 20u) << "locality over 20 characters in " << name;
      int prefix = std::stoi(line.substr(23, 3));
      EXPECT_TRUE(prefix >= 200 && prefix <= 999) << name << " at " << at;
    }
  }
  for (char band : {'*', 'B', 'C', 'D'}) {
    auto cost = tariff::price_call(config.rates, band, 60);
    ASSERT_TRUE(cost);
    for (float amount : *cost) EXPECT_LT(amount, 9.995f) << band;
  }
  // Two of the prefixes data/README.md offers: one held by all three area codes, one by none.
  common::PrefixRecord r;
  for (const std::string& name : config.database_names) {
    EXPECT_TRUE(common::find_prefix("214", name, r)) << name;
    EXPECT_FALSE(common::find_prefix("206", name, r)) << name;
  }
}

}  // namespace
