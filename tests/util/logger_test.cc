// The logging settings: the log file's lifecycle (an earlier file flushed and closed, a
// failed open reported) and the run names.
#include <gtest/gtest.h>

#include <sstream>

#include "support/run.hh"
#include "util/logger.hh"
#include "util/logger_ut.hh"
#include "util/runtime_msgs.hh"

TEST(LogUtils, LogFileLifecycle) {
  TempDir dir;
  const std::string first = dir.path() + "/first.log", second = dir.path() + "/second.log";
  LogUtils::log_cleanup();  // without a log file: nothing happens
  EXPECT_EQ(Logger::logf, nullptr);

  ASSERT_TRUE(LogUtils::set_log_fname(first.c_str()));
  ASSERT_NE(Logger::logf, nullptr);
  *Logger::logf << "one";
  // Opening another log flushes and closes the first: its text is on disk at once.
  ASSERT_TRUE(LogUtils::set_log_fname(second.c_str()));
  EXPECT_EQ(read_file(first), "one");
  *Logger::logf << "two";
  LogUtils::log_cleanup();
  EXPECT_EQ(Logger::logf, nullptr);
  EXPECT_EQ(read_file(second), "two");
  ASSERT_TRUE(LogUtils::set_log_fname(second.c_str()));
  LogUtils::log_cleanup();
  EXPECT_EQ(read_file(second), "") << "opened with truncation";

  // A failed open is reported on the error stream and leaves no log file.
  std::ostringstream errors;
  LogUtils::set_error_stream(&errors);
  const std::string bad = dir.path() + "/no/such/dir.log";
  EXPECT_FALSE(LogUtils::set_log_fname(bad.c_str()));
  EXPECT_EQ(Logger::logf, nullptr);
  EXPECT_EQ(errors.str().rfind("Failed to open the log file " + bad + ": ", 0), 0u) << errors.str();
  LogUtils::set_error_stream(nullptr);
  EXPECT_EQ(&Logger::error_stream(), &std::cerr);
}

TEST(LogUtils, VerbosityAndRunNames) {
  EXPECT_EQ(LogUtils::get_log_verbosity(), 1);
  LogUtils::set_log_verbosity(3);
  EXPECT_EQ(LogUtils::get_log_verbosity(), 3);
  LogUtils::set_log_verbosity(1);
  EXPECT_EQ(XRT::get_tname(), "");
  LogUtils::set_tool_log_names("zizuza2", "check");
  EXPECT_EQ(XRT::get_tname(), "zizuza2");
  EXPECT_EQ(XRT::get_stname(), "check");
  XRT::set_stname("");
  EXPECT_EQ(RT::stname, "");
}
