// The extra request header lines a navigation gives the web view, as a table.

#include <gtest/gtest.h>

#include "kit/gtk/WebKitView.h"

namespace orrin::kit::gtk {
namespace {

// Each case's text must parse into ordered name/value pairs, e.g. "  Y :  y  " gives {"Y","y"}.
// Lines with no name or no colon are dropped, a name with an inner space is refused, and an empty
// value is kept.
TEST(WebKitHeaderLines, NamedLinesAreKeptTrimmedAndInOrder) {
  using Lines = WebKitView::HeaderLines;
  struct Case {
    const char* name;
    std::string text;
    Lines expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one line", "authorization: Bearer abc", {{"authorization", "Bearer abc"}}},
      {"CR LF and LF", "A: 1\r\nB: 2\nC:3\r\n", {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
      {"value with colons", "X-Time: 12:30:00", {{"X-Time", "12:30:00"}}},
      {"blank and nameless lines skipped", "\r\n: value\nno colon\n  Y :  y  \n", {{"Y", "y"}}},
      {"name with a space refused", "Bad Name: 1\nGood: 2", {{"Good", "2"}}},
      {"empty value kept", "Empty:", {{"Empty", ""}}},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's name.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WebKitView::ParseHeaderLines(c.text), c.expected);
  }
}

}  // namespace
}  // namespace orrin::kit::gtk
