// devtools/fuzz-all's table: a target that died through exit or _Exit
// counts a finding even without a file, as a crash with its file does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Makes the missing folders first, as opening a file does not. The temporary stream closes at the
// end of the statement, so the text is on disk before the script runs.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(FuzzAllReportTest, TargetsThatDiedWithoutAFileCountAFinding) {
  const fs::path build = fs::path(LUMI_TEST_OUTPUT) / "fuzz-all-report";
  // Logs or findings left by an earlier run would change the counts.
  fs::remove_all(build);
  Write(build / "fuzz-targets.txt", "fuzz_clean\tseeds\nfuzz_exited\tseeds\nfuzz_crashed\tseeds\nfuzz_older\t\n");
  Write(build / "fuzz-logs/fuzz_clean.log", "stat::number_of_executed_units: 1200\nstat::average_exec_per_sec: 20\n");
  Write(build / "fuzz-logs/fuzz_clean.status", "0\n");
  Write(build / "fuzz-logs/fuzz_exited.log", "#2 INITED cov: 17 ft: 20\n");
  Write(build / "fuzz-logs/fuzz_exited.status", "70\n");
  // An empty findings folder: the status of 70 is all that tells of this target's death.
  fs::create_directories(build / "findings/fuzz_exited");
  Write(build / "fuzz-logs/fuzz_crashed.status", "77\n");
  Write(build / "findings/fuzz_crashed/crash-0123", "x");
  // A run from before statuses were kept: its files alone count.
  Write(build / "fuzz-logs/fuzz_older.log", "");

  const fs::path table = build / "table.txt";
  // The paths are quoted for the shell, and error output goes into the table file too, so it
  // appears in the message if the row count is wrong.
  const std::string command = "bash '" + std::string(LUMI_SOURCE_DIR) + "/devtools/fuzz-all' --report '" +
                              build.string() + "' >'" + table.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The script itself ends with 1 when the table has findings.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(table);
  std::string line, all;
  int rows = 0;
  while (std::getline(in, line)) {
    all += line + "\n";
    char name[64] = {}, runs[32] = {}, rate[32] = {}, coverage[32] = {}, ended[16] = {};
    int found = -1;
    // Each width is one less than its buffer, leaving room for the terminating zero. Lines without
    // a number in the fifth column, such as headings, do not reach six fields and are passed over.
    if (std::sscanf(line.c_str(), "%63s %31s %31s %31s %d %15s", name, runs, rate, coverage, &found, ended) != 6)
      continue;
    const std::string target = name;
    if (target == "fuzz_clean") {
      EXPECT_EQ(found, 0);
      EXPECT_STREQ(runs, "1200");
    } else if (target == "fuzz_exited") {
      EXPECT_EQ(found, 1);
      EXPECT_STREQ(ended, "70");
      EXPECT_STREQ(coverage, "17");
    } else if (target == "fuzz_crashed") {
      EXPECT_EQ(found, 1);
    } else if (target == "fuzz_older") {
      EXPECT_EQ(found, 0);
    } else {
      // Other lines that happen to fit the pattern must not add to rows.
      continue;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 4) << all;

  // Only the targets named.
  const std::string clean = "bash '" + std::string(LUMI_SOURCE_DIR) + "/devtools/fuzz-all' --report '" +
                            build.string() + "' fuzz_clean >/dev/null 2>&1";
  const int cleanStatus = std::system(clean.c_str());
  ASSERT_TRUE(WIFEXITED(cleanStatus));
  // The same folder still holds the findings of the other targets, so 0 shows that they were left
  // out of the result as well.
  EXPECT_EQ(WEXITSTATUS(cleanStatus), 0);
}

}  // namespace
